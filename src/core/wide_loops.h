#pragma once
// Loops over the items that the compiler turns into vector code do twice the
// work an instruction on processors with AVX2. A function marked
// CORE_WIDE_LOOPS is compiled both for them and for any x86-64 processor, and
// the loader chooses one when the program starts; elsewhere it is compiled once.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CORE_WIDE_LOOPS [[gnu::target_clones("avx2", "default")]]
#else
#define CORE_WIDE_LOOPS
#endif
