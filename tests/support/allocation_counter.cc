// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
// Incremented once per operator new call; operator new[] forwards here, so it counts once too. It
// is never reset, so tests compare two readings.
size_t g_allocations = 0;
}  // namespace

void* operator new(size_t size) {
  ++g_allocations;
  // A zero-size request still asks malloc for one byte, so it gets a real pointer; if malloc
  // fails, the call aborts rather than throwing std::bad_alloc.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) std::abort();
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace vorn {
namespace test {

size_t AllocationCount() { return g_allocations; }

}  // namespace test
}  // namespace vorn
