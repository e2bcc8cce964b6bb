// Two pieces of the compiler's run time, replaced in the plug-in so that
// loading and unloading it leaves nothing in the host's process.
//
// The toolchain's own versions create a Windows semaphore for an internal
// lock the first time they run and never close it: the emulated thread-local
// storage (the exception machinery keeps its per-thread state there, so the
// first exception thrown pays it) takes a semaphore and a TLS slot, and the
// guard of function-local statics takes another semaphore. The versions here
// use a slim reader/writer lock and a condition variable, which hold no
// kernel object, and give their TLS slot and memory back at unload.
//
// Linked into the DLL only: defining these symbols keeps the linker from
// taking the run time's archive members that define them.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/RunTimeSupport.h"

namespace {

SRWLOCK gLock = SRWLOCK_INIT;
CONDITION_VARIABLE gGuardDone = CONDITION_VARIABLE_INIT;

// --- Emulated thread-local storage ---

// The compiler's control block of one thread-local variable.
struct EmutlsObject {
  uintptr_t size;
  uintptr_t align;
  uintptr_t index;  // 1-based, 0 until the first use
  void* templ;      // initial bytes, or null for zeros
};

// One thread's blocks, by index; linked so that unload can free every thread's.
struct ThreadBlocks {
  ThreadBlocks* next;
  ThreadBlocks* prev;
  uintptr_t count;
  void* blocks[1];  // count entries follow
};

DWORD gSlot = TLS_OUT_OF_INDEXES;
uintptr_t gIndexes = 0;
ThreadBlocks* gAll = nullptr;

void FreeBlocks(ThreadBlocks* t) {
  for (uintptr_t i = 0; i < t->count; ++i) {
    if (t->blocks[i]) std::free(static_cast<void**>(t->blocks[i])[-1]);
  }
  std::free(t);
}

void Unlink(ThreadBlocks* t) {
  if (t->prev) t->prev->next = t->next;
  else gAll = t->next;
  if (t->next) t->next->prev = t->prev;
}

void* AllocateBlock(const EmutlsObject* obj) {
  const uintptr_t align = obj->align > sizeof(void*) ? obj->align : sizeof(void*);
  void* raw = std::malloc(obj->size + align - 1 + sizeof(void*));
  if (!raw) std::abort();
  uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + align - 1) & ~(align - 1);
  void* block = reinterpret_cast<void*>(at);
  static_cast<void**>(block)[-1] = raw;
  if (obj->templ) std::memcpy(block, obj->templ, obj->size);
  else std::memset(block, 0, obj->size);
  return block;
}

} // namespace

extern "C" void* __emutls_get_address(EmutlsObject* obj) {
  uintptr_t index = __atomic_load_n(&obj->index, __ATOMIC_ACQUIRE);
  if (index == 0 || gSlot == TLS_OUT_OF_INDEXES) {
    AcquireSRWLockExclusive(&gLock);
    if (gSlot == TLS_OUT_OF_INDEXES) gSlot = TlsAlloc();
    if (obj->index == 0) __atomic_store_n(&obj->index, ++gIndexes, __ATOMIC_RELEASE);
    index = obj->index;
    ReleaseSRWLockExclusive(&gLock);
    if (gSlot == TLS_OUT_OF_INDEXES) std::abort();
  }
  auto* mine = static_cast<ThreadBlocks*>(TlsGetValue(gSlot));
  if (!mine || index > mine->count) {
    AcquireSRWLockExclusive(&gLock);
    const uintptr_t count = gIndexes + 16;
    const uintptr_t had = mine ? mine->count : 0;
    if (mine) Unlink(mine);
    auto* grown = static_cast<ThreadBlocks*>(std::realloc(mine, sizeof(ThreadBlocks) + count * sizeof(void*)));
    if (!grown) std::abort();
    std::memset(grown->blocks + had, 0, (count - had) * sizeof(void*));
    grown->count = count;
    grown->prev = nullptr;
    grown->next = gAll;
    if (gAll) gAll->prev = grown;
    gAll = grown;
    ReleaseSRWLockExclusive(&gLock);
    TlsSetValue(gSlot, grown);
    mine = grown;
  }
  void*& block = mine->blocks[index - 1];
  if (!block) block = AllocateBlock(obj);
  return block;
}

// Common (uninitialised, mergeable) thread-local variables register their largest size.
extern "C" void __emutls_register_common(EmutlsObject* obj, uintptr_t size, uintptr_t align, void* templ) {
  if (obj->size < size) {
    obj->size = size;
    obj->templ = nullptr;
  }
  if (obj->align < align) obj->align = align;
  if (templ && size == obj->size) obj->templ = templ;
}

// --- Guards of function-local statics: byte 0 done, byte 1 being initialised ---

extern "C" int __cxa_guard_acquire(int64_t* guard) {
  auto* g = reinterpret_cast<unsigned char*>(guard);
  if (__atomic_load_n(&g[0], __ATOMIC_ACQUIRE)) return 0;
  AcquireSRWLockExclusive(&gLock);
  for (;;) {
    if (g[0]) {
      ReleaseSRWLockExclusive(&gLock);
      return 0;
    }
    if (!g[1]) {
      g[1] = 1;
      ReleaseSRWLockExclusive(&gLock);
      return 1;
    }
    SleepConditionVariableSRW(&gGuardDone, &gLock, INFINITE, 0);
  }
}

extern "C" void __cxa_guard_release(int64_t* guard) {
  auto* g = reinterpret_cast<unsigned char*>(guard);
  AcquireSRWLockExclusive(&gLock);
  __atomic_store_n(&g[0], 1, __ATOMIC_RELEASE);
  g[1] = 0;
  ReleaseSRWLockExclusive(&gLock);
  WakeAllConditionVariable(&gGuardDone);
}

extern "C" void __cxa_guard_abort(int64_t* guard) {
  auto* g = reinterpret_cast<unsigned char*>(guard);
  AcquireSRWLockExclusive(&gLock);
  g[1] = 0;
  ReleaseSRWLockExclusive(&gLock);
  WakeAllConditionVariable(&gGuardDone);
}

namespace quorvel {

void RunTimeThreadDetach() {
  if (gSlot == TLS_OUT_OF_INDEXES) return;
  auto* mine = static_cast<ThreadBlocks*>(TlsGetValue(gSlot));
  if (!mine) return;
  TlsSetValue(gSlot, nullptr);
  AcquireSRWLockExclusive(&gLock);
  Unlink(mine);
  ReleaseSRWLockExclusive(&gLock);
  FreeBlocks(mine);
}

void RunTimeProcessDetach() {
  AcquireSRWLockExclusive(&gLock);
  while (gAll) {
    ThreadBlocks* t = gAll;
    Unlink(t);
    FreeBlocks(t);
  }
  if (gSlot != TLS_OUT_OF_INDEXES) TlsFree(gSlot);
  gSlot = TLS_OUT_OF_INDEXES;
  ReleaseSRWLockExclusive(&gLock);
}

} // namespace quorvel
