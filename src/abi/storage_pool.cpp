#include "abi/storage_pool.h"

#include <atomic>

namespace gclkgamma {
namespace {

// One slot per cache line, so that threads returning sets to neighbouring
// slots do not slow each other down.
struct alignas(64) Slot {
    std::atomic<ComputeStorage *> storage{nullptr};
};

constexpr int kSlots = 32;

// Constant-initialized and trivially destructible: usable from the first
// call, whenever it comes, until the process ends.
Slot g_slots[kSlots];

// Frees the pooled sets at exit (or when the library is unloaded), so that
// nothing the library allocated outlives it.  A call still running on
// another thread then keeps its own set and frees it on return.
struct Drain {
    ~Drain() {
        for (Slot &slot : g_slots) {
            delete slot.storage.exchange(nullptr, std::memory_order_acquire);
        }
    }
} g_drain;

}  // namespace

PooledStorage::PooledStorage() : storage_(nullptr) {
    for (Slot &slot : g_slots) {
        if (slot.storage.load(std::memory_order_relaxed) != nullptr) {
            storage_ = slot.storage.exchange(nullptr, std::memory_order_acquire);
            if (storage_ != nullptr) {
                return;
            }
        }
    }
    storage_ = new ComputeStorage();
}

PooledStorage::~PooledStorage() {
    for (Slot &slot : g_slots) {
        ComputeStorage *empty = nullptr;
        if (slot.storage.load(std::memory_order_relaxed) == nullptr &&
            slot.storage.compare_exchange_strong(empty, storage_, std::memory_order_release,
                                                 std::memory_order_relaxed)) {
            return;
        }
    }
    delete storage_;
}

}  // namespace gclkgamma
