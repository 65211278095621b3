/*
 * Wrappers take the program's malloc, calloc and realloc calls and pass them on unchanged, adding
 * one to a shared count for each call made between start and stop.
 */
#include "heap_count.h"

#include <cstddef>

namespace {
bool counting = false;
int allocations = 0;

void Count() {
  if (counting) ++allocations;
}
}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);

void* __wrap_malloc(size_t size) {
  Count();
  return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
  Count();
  return __real_calloc(count, size);
}
void* __wrap_realloc(void* block, size_t size) {
  // Counts as one, even if the block stays in place.
  Count();
  return __real_realloc(block, size);
}
}

void StartCountingAllocations() {
  allocations = 0;
  counting = true;
}

int StopCountingAllocations() {
  counting = false;
  return allocations;
}
