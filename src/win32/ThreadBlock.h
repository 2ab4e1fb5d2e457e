#pragma once
// The running thread's own storage, read straight from its information block.
#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <system_error>

// This thread's information block, read from its segment register (the
// system header's inline reader trips the compiler's bounds warning).
inline NT_TIB *ThreadInformationBlock() {
  NT_TIB *block;
#if defined(__i386__)
  asm("movl %%fs:0x18, %0" : "=r"(block));
#else
  asm("movq %%gs:0x30, %0" : "=r"(block));
#endif
  return block;
}

// Two fields of the block that the system header leaves out, where every
// version of the system keeps them: the lowest address of the thread's stack
// reservation, and how many bytes at its end the system keeps for the
// exception dispatch after a stack overflow (SetThreadStackGuarantee).
#if defined(__i386__)
constexpr std::uintptr_t StackReservationOffset = 0xE0C;
constexpr std::uintptr_t StackGuaranteeOffset = 0xF78;
#else
constexpr std::uintptr_t StackReservationOffset = 0x1478;
constexpr std::uintptr_t StackGuaranteeOffset = 0x1748;
#endif

template <class Field> Field ThreadBlockField(std::uintptr_t offset) {
  return *reinterpret_cast<const Field *>(reinterpret_cast<const char *>(ThreadInformationBlock()) +
                                          offset);
}

inline std::uintptr_t StackReservationBase() {
  return ThreadBlockField<std::uintptr_t>(StackReservationOffset);
}

inline std::uint32_t StackGuarantee() {
  return ThreadBlockField<std::uint32_t>(StackGuaranteeOffset);
}

// One pointer for each thread, in a slot of the system's thread storage. The
// compiler's thread_local goes through the threads library, a lock included,
// at every use (about 15 ns under Wine); a slot among the first 64 is one
// read of the information block, and the guard reads its slots at every
// entry call. Reading leaves the thread's last error alone, which TlsGetValue
// would clear: the guard reads from its exception handler too, where that
// value is still the foreign code's.
template <class T> class ThreadSlot {
public:
  ThreadSlot() : index_(TlsAlloc()) {
    if (index_ == TLS_OUT_OF_INDEXES)
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "TlsAlloc");
  }
  ~ThreadSlot() { TlsFree(index_); }
  ThreadSlot(const ThreadSlot &) = delete;
  ThreadSlot &operator=(const ThreadSlot &) = delete;

  T *Get() const noexcept {
    if (index_ < DirectSlots)
      return static_cast<T *>(threadSlots()[index_]);
    const DWORD lastError = GetLastError();
    T *value = static_cast<T *>(TlsGetValue(index_));
    SetLastError(lastError);
    return value;
  }
  void Set(T *value) const noexcept {
    if (index_ < DirectSlots)
      threadSlots()[index_] = value;
    else
      TlsSetValue(index_, value);
  }

private:
  // The slots every thread has in its information block; later ones are
  // kept elsewhere.
  static constexpr DWORD DirectSlots = sizeof(TEB::TlsSlots) / sizeof(void *);

  static void **threadSlots() noexcept {
    return reinterpret_cast<TEB *>(ThreadInformationBlock()->Self)->TlsSlots;
  }

  DWORD index_;
};
