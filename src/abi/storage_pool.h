// Tables for the thread-safe call, kept between calls.
//
// gclkgamma_compute computes on storage of its own, so that any number of
// threads may call it at once.  Creating that storage afresh on every call
// would cost a score of allocations; instead a call borrows a set that an
// earlier call has grown (PooledStorage) and gives it back when it ends.
// The pool holds a fixed number of sets in atomic slots (no lock); a call
// that finds none free makes a new set, and a set that finds no free slot
// on its return is freed.  The sets left at exit are freed then.
#pragma once

#include "pipeline/compute.h"

namespace gclkgamma {

struct ComputeStorage {
    Tables tables;
};

class PooledStorage {
public:
    // Takes a set from the pool, or makes one (which may throw
    // std::bad_alloc).
    PooledStorage();
    ~PooledStorage();
    PooledStorage(const PooledStorage &) = delete;
    PooledStorage &operator=(const PooledStorage &) = delete;

    Tables &tables() noexcept { return storage_->tables; }

private:
    ComputeStorage *storage_;
};

}  // namespace gclkgamma
