#pragma once
// What both ends of the scene-name exchange agree on.

#include "app/core/SingleInstance.h"

#include <QByteArray>
#include <QLatin1StringView>

#include <optional>

namespace qb::app::detail {

// The socket's file name: this, a '-' and the program's 16 hex digits.
inline constexpr QLatin1StringView kSceneServerFile("tarnQuil_QB318");
inline constexpr qsizetype kProgramDigits = 16;

// A name is sent as its bytes and a NUL, which no name holds. The longest one the system takes
// (PATH_MAX with its terminator) fits; a peer that sends more before its NUL sends no name.
inline constexpr qsizetype kMaxSceneNameBytes = 4096;
// The running instance's messages: this, a space, a word (the verdict's, or "waits") and a NUL;
// after "refused" a space and the line that says why, which is cut to fit.
inline constexpr QLatin1StringView kSceneReply("tarnQuil_QB318");
inline constexpr qsizetype kMaxReplyBytes = 1 << 16;

// Milliseconds.
// How long a second instance goes on trying to reach a running instance that does not listen
// yet, and the pause between tries.
inline constexpr int kListenWaitMs = 10000;
inline constexpr int kRetryMs = 100;
inline constexpr int kConnectMs = 1000;
inline constexpr int kWriteMs = 30000;
// The second instance's wait for the answer after its name was written, and after each "waits".
inline constexpr int kReplyWaitMs = 5000;
// The running instance's wait for the name, and the pause between its "waits".
inline constexpr int kPathWaitMs = 5000;
inline constexpr int kWaitingBeatMs = 1000;
// While no descriptor is left for a connection, how often the running instance tries again.
inline constexpr int kAcceptAgainMs = 200;

// The message for a verdict (with kRefused, line says why), and for "waits".
QByteArray sceneReply(SceneVerdict verdict, const QByteArray& line = {});
QByteArray waitingReply();

// A message without its NUL read: a verdict, the refusal's line in *line (kRefused); "waits" is
// none, and *waits says so; nothing for anything else.
std::optional<SceneVerdict> verdictOfReply(const QByteArray& reply, QByteArray* line, bool* waits);

} // namespace qb::app::detail
