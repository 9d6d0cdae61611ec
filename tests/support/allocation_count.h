// Counting every allocation of a program, for the test and the benchmark
// that check the computation allocates nothing once its tables have grown.
//
// The header replaces the global operator new and delete, so exactly one
// source file of a program includes it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

namespace gclkgamma::testing {

// Allocations made so far through operator new; one thread at a time.
inline std::uint64_t g_allocations = 0;

}  // namespace gclkgamma::testing

// GCC inlines these into callers whose pointer came from operator new and
// then takes the free() for a mismatched deallocation.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void *operator new(std::size_t size) {
    ++gclkgamma::testing::g_allocations;
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
