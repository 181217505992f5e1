// Whether this build runs under a sanitizer (ASan or TSan): a few tests show a state that the
// sanitizer's own machinery cannot work in, and are skipped there.
#pragma once

namespace qb::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Why a test that brings a program to its open-files limit is skipped under a sanitizer.
inline constexpr const char* kNoFreeDescriptorSkip
    = "the sanitizer checks an object's type through a pipe of its own: in a program without a free "
      "descriptor it takes any object it has not seen yet for a wrong one and ends it";

} // namespace qb::test
