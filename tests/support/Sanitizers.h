// Which sanitizer, if any, the test program is built with (gcc defines
// __SANITIZE_*__, clang answers __has_feature).
#pragma once

namespace hpstest {

#ifdef __has_feature
#define HPS_TEST_HAS_FEATURE(x) __has_feature(x)
#else
#define HPS_TEST_HAS_FEATURE(x) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || HPS_TEST_HAS_FEATURE(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__) || HPS_TEST_HAS_FEATURE(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

#undef HPS_TEST_HAS_FEATURE

// The sanitizers' allocators keep freed blocks in quarantine and copy on
// realloc, and their shadow memory grows with the heap: peak sizes measured
// under them say nothing about the library.
constexpr bool kPlainAllocator = !kAddressSanitizer && !kThreadSanitizer;

} // namespace hpstest
