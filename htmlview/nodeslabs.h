// Node slabs: where the nodes of document trees are carved from.
//
// A tree of thousands of nodes would cost an allocation each; instead nodes
// are carved from slabs of up to a few hundred (the builder's from slabs of
// their document, others from slabs of their thread), so a tree costs a
// handful of allocations. Each node is preceded by a pointer to its slab,
// and a slab counts the nodes in it that are still alive, plus one while
// new nodes come from it: it is given back when the last of them is freed,
// on whichever thread that happens. A tree may therefore outlive the slabs
// object that made it.
#pragma once

#include <cstddef>

class THtNodeSlabs {
  public:
    THtNodeSlabs() = default;
    ~THtNodeSlabs();
    THtNodeSlabs(const THtNodeSlabs&) = delete;
    THtNodeSlabs& operator=(const THtNodeSlabs&) = delete;

    // Room for one THtNode, aligned for any type; throws std::bad_alloc.
    void* Take();
    // Gives the room of a node from Take back (null: nothing).
    static void Give(void* node) noexcept;
    // The calling thread's slabs, for nodes made outside a builder; given up
    // when the thread ends.
    static THtNodeSlabs& OfThread();

    struct TSlab; // nodeslabs.cpp

  private:
    TSlab* slab_ = nullptr;
    size_t nextBytes_ = 0;
};
