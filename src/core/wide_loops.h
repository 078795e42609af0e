#pragma once
// Loops over the items that the compiler turns into vector code do twice the
// work an instruction on processors with AVX2. A function marked
// CORE_WIDE_LOOPS is compiled both for them and for any x86-64 processor, and
// the loader chooses one when the program starts; elsewhere it is compiled once.
// Not under the thread sanitizer, whose checks in the chooser would run before
// the sanitizer is set up.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) && !defined(__SANITIZE_THREAD__)
#define __SANITIZE_THREAD__ 1
#endif
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__SANITIZE_THREAD__)
#define CORE_WIDE_LOOPS [[gnu::target_clones("avx2", "default")]]
#else
#define CORE_WIDE_LOOPS
#endif
