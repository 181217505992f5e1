// What a second start reads from the running instance: any bytes, taken apart at each NUL as the
// second start takes its messages. A message read as a verdict is that verdict's message.
#include "SceneNameProtocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qb::app;
    QByteArray pending(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (qsizetype end; (end = pending.indexOf('\0')) >= 0;) {
        const QByteArray reply = pending.left(end);
        pending.remove(0, end + 1);
        QByteArray line;
        bool waits = false;
        const std::optional<SceneVerdict> verdict = detail::verdictOfReply(reply, &line, &waits);
        if (waits && (verdict || reply + '\0' != detail::waitingReply()))
            __builtin_trap();
        if (!verdict)
            continue;
        // Written back, it is the same message (a refusal's line of any bytes but NUL, within the
        // bound).
        if (reply.size() < detail::kMaxReplyBytes && detail::sceneReply(*verdict, line) != reply + '\0')
            __builtin_trap();
    }
    return 0;
}
