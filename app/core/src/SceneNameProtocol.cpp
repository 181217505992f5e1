/*
 * Builds and reads the running instance's answers. Both directions go through message() and the
 * word table, except that the reader spells out "refused" itself; the builders append the NUL,
 * while verdictOfReply() expects it already stripped.
 */
#include "SceneNameProtocol.h"

namespace qb::app::detail {
namespace {

struct VerdictWord {
    SceneVerdict verdict;
    const char* word;
};
constexpr VerdictWord kVerdictWords[]
    = { { SceneVerdict::kOpens, "opens" }, { SceneVerdict::kNoFile, "no-file" },
          { SceneVerdict::kNoDevice, "no-device" }, { SceneVerdict::kEnding, "ending" },
          { SceneVerdict::kNameCut, "cut" }, { SceneVerdict::kRefused, "refused" } };
constexpr const char* kWaitingWord = "waits";

QByteArray message(const char* word)
{
    return QByteArray(kSceneReply.data(), kSceneReply.size()) + ' ' + word;
}

} // namespace

QByteArray sceneReply(SceneVerdict verdict, const QByteArray& line)
{
    QByteArray reply;
    for (const VerdictWord& word : kVerdictWords)
        if (word.verdict == verdict)
            reply = message(word.word);
    if (verdict == SceneVerdict::kRefused) {
        // No NUL inside; cut to fit, never inside a character.
        QByteArray why = line;
        why.replace('\0', ' ');
        // The 2 leaves room for the space before the line and the closing NUL.
        qsizetype room = kMaxReplyBytes - reply.size() - 2;
        if (why.size() > room) {
            // why[room] is the first byte dropped; while it is a UTF-8 continuation byte the cut
            // moves back, so for C3 A9 with room at A9 it lands before C3.
            while (room > 0 && (why[room] & 0xC0) == 0x80)
                --room;
            why.truncate(room);
        }
        reply += ' ' + why;
    }
    reply += '\0';
    return reply;
}

QByteArray waitingReply()
{
    return message(kWaitingWord) + '\0';
}

std::optional<SceneVerdict> verdictOfReply(const QByteArray& reply, QByteArray* line, bool* waits)
{
    *waits = reply == message(kWaitingWord);
    // Must change together with the table's word; the space is required, so a bare "refused"
    // yields nullopt.
    const QByteArray refused = message("refused") + ' ';
    if (reply.startsWith(refused)) {
        *line = reply.mid(refused.size());
        return SceneVerdict::kRefused;
    }
    for (const VerdictWord& word : kVerdictWords)
        if (word.verdict != SceneVerdict::kRefused && reply == message(word.word))
            return word.verdict;
    return std::nullopt;
}

} // namespace qb::app::detail
