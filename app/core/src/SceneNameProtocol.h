#pragma once
// What both ends of the scene-name exchange agree on.

#include <QLatin1StringView>

namespace qb::app::detail {

// The socket's file name: this, a '-' and the program's 16 hex digits.
inline constexpr QLatin1StringView kSceneServerFile("tarnQuil_QB318");
inline constexpr qsizetype kProgramDigits = 16;
// The running instance's answer; the second instance ignores its content.
inline constexpr QLatin1StringView kSceneReply("tarnQuil_QB318");

// Milliseconds.
// How long a second instance goes on trying to reach a running instance that does not listen
// yet, and the pause between tries.
inline constexpr int kListenWaitMs = 10000;
inline constexpr int kRetryMs = 100;
inline constexpr int kConnectMs = 1000;
inline constexpr int kWriteMs = 30000;
inline constexpr int kReplyWaitMs = 5000;
inline constexpr int kPathWaitMs = 5000;

} // namespace qb::app::detail
