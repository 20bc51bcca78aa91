// Node slabs (see nodeslabs.h). Under AddressSanitizer the slots not handed
// out and those given back are poisoned, so that the sanitizer still sees a
// node used after it is freed.
#include "htmlview/nodeslabs.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "htmlview/dom.h"

#if defined(__SANITIZE_ADDRESS__)
#define HT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HT_ASAN 1
#endif
#endif
#ifdef HT_ASAN
#include <sanitizer/asan_interface.h>
#define HT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define HT_POISON(p, n) ((void)(p), (void)(n))
#define HT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

struct THtNodeSlabs::TSlab {
    std::atomic<int> Live{1};
    size_t Used = 0;  // bytes handed out past the header
    size_t Space = 0; // bytes past the header
};

namespace {

using TSlab = THtNodeSlabs::TSlab;

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t Rounded(size_t n) {
    return (n + kAlign - 1) / kAlign * kAlign;
}
constexpr size_t kSlabHeader = Rounded(sizeof(TSlab));
constexpr size_t kSlotHeader = Rounded(sizeof(TSlab*));
constexpr size_t kSlotBytes = kSlotHeader + Rounded(sizeof(THtNode));
// Slabs double from the smallest to the largest, so that a small document
// takes little and a large one few allocations.
constexpr size_t kFirstSlabBytes = 2 << 10, kLastSlabBytes = 32 << 10;
static_assert(kSlotBytes * 8 < kFirstSlabBytes - kSlabHeader);

unsigned char* SlabSpace(TSlab* slab) {
    return reinterpret_cast<unsigned char*>(slab) + kSlabHeader;
}

void Release(TSlab* slab) {
    if (slab->Live.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    HT_UNPOISON(SlabSpace(slab), slab->Space);
    slab->~TSlab();
    ::operator delete(slab);
}

} // namespace

THtNodeSlabs::~THtNodeSlabs() {
    if (slab_) Release(slab_);
}

void* THtNodeSlabs::Take() {
    if (!slab_ || slab_->Used + kSlotBytes > slab_->Space) {
        size_t bytes = nextBytes_ ? nextBytes_ : kFirstSlabBytes;
        TSlab* fresh = new (::operator new(bytes)) TSlab;
        fresh->Space = bytes - kSlabHeader;
        nextBytes_ = std::min(bytes * 2, kLastSlabBytes);
        HT_POISON(SlabSpace(fresh), fresh->Space);
        if (slab_) Release(slab_);
        slab_ = fresh;
    }
    unsigned char* slot = SlabSpace(slab_) + slab_->Used;
    slab_->Used += kSlotBytes;
    slab_->Live.fetch_add(1, std::memory_order_relaxed);
    HT_UNPOISON(slot, kSlotBytes);
    *reinterpret_cast<TSlab**>(slot) = slab_;
    return slot + kSlotHeader;
}

void THtNodeSlabs::Give(void* node) noexcept {
    if (!node) return;
    unsigned char* slot = static_cast<unsigned char*>(node) - kSlotHeader;
    TSlab* slab = *reinterpret_cast<TSlab**>(slot);
    HT_POISON(slot, kSlotBytes);
    Release(slab);
}

THtNodeSlabs& THtNodeSlabs::OfThread() {
    thread_local THtNodeSlabs slabs;
    return slabs;
}

// The node's allocation functions: every node comes from slabs.
void* THtNode::operator new(size_t size) {
    if (size != sizeof(THtNode)) throw std::bad_alloc(); // the class is final
    return THtNodeSlabs::OfThread().Take();
}

void* THtNode::operator new(size_t size, THtNodeSlabs& from) {
    if (size != sizeof(THtNode)) throw std::bad_alloc();
    return from.Take();
}

void THtNode::operator delete(void* p) noexcept {
    THtNodeSlabs::Give(p);
}

void THtNode::operator delete(void* p, THtNodeSlabs&) noexcept {
    THtNodeSlabs::Give(p);
}
