#pragma once
// Result codes and small types shared by the portable kernel-object classes.

#include <cstdint>

// Raw wait results, numerically the same on every platform.
inline constexpr std::uint32_t DQ_WAIT_OBJECT_0 = 0x00000000; // signalled; for a mutex: now owned
inline constexpr std::uint32_t DQ_WAIT_ABANDONED = 0x00000080; // owner died; the caller now owns it
inline constexpr std::uint32_t DQ_WAIT_TIMEOUT = 0x00000102;
inline constexpr std::uint32_t DQ_WAIT_FAILED = 0xFFFFFFFF;

// Time-out meaning "wait without limit", in milliseconds.
inline constexpr std::uint32_t DQ_INFINITE = 0xFFFFFFFF;

// Exit code reported while a thread still runs.
inline constexpr std::uint32_t DQ_STILL_ACTIVE = 259;

// Thread priorities (relative to normal) and the error value of getPriority.
inline constexpr int DQ_THREAD_PRIORITY_IDLE = -15;
inline constexpr int DQ_THREAD_PRIORITY_LOWEST = -2;
inline constexpr int DQ_THREAD_PRIORITY_NORMAL = 0;
inline constexpr int DQ_THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int DQ_THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int DQ_THREAD_PRIORITY_ERROR = 0x7FFFFFFF;

// A thread procedure: one pointer-sized parameter, a 32-bit exit code.
using DQThreadProc = std::uint32_t (*)(void* parameter);
