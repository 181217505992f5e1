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
// The running instance's answer: this, a space, the verdict's word and a NUL.
inline constexpr QLatin1StringView kSceneReply("tarnQuil_QB318");
inline constexpr qsizetype kMaxReplyBytes = 64;
// The second instance's one byte after "opens": it has taken the answer and will end with 0.
// Without it the scene is not opened, whenever the connection ends.
inline constexpr char kSceneAck = 'y';

// Milliseconds.
// How long a second instance goes on trying to reach a running instance that does not listen
// yet, and the pause between tries.
inline constexpr int kListenWaitMs = 10000;
inline constexpr int kRetryMs = 100;
inline constexpr int kConnectMs = 1000;
inline constexpr int kWriteMs = 30000;
// The second instance's wait for the answer after its name was written.
inline constexpr int kReplyWaitMs = 5000;
// The running instance's wait for the name, and for kSceneAck after "opens".
inline constexpr int kPathWaitMs = 5000;
inline constexpr int kAckWaitMs = 5000;

// The answer for a verdict, and the verdict an answer gives (none for anything else).
QByteArray sceneReply(SceneVerdict verdict);
std::optional<SceneVerdict> verdictOfReply(const QByteArray& reply);

} // namespace qb::app::detail
