#include "guard/faults/GccUnwind.h"

#include "guard/faults/FaultKind.h"
#include "guard/faults/ForeignMemory.h"

#include <cstdint>

#if !defined(__x86_64__) || !defined(_WIN32)
#error "GCC throws through the system's dispatch on 64-bit Windows only"
#endif

namespace {

// The head of the exception object GCC throws, as its unwinder lays it out
// on 64-bit Windows: private_[1] to [3] hold the unwind's target frame, its
// target address and a register value for the landing.
struct GccException {
  std::uint64_t exceptionClass;
  void (*cleanup)(int reason, GccException *exception);
  std::uintptr_t privateWords[6];
};

// "GNUCC++\0": thrown by GCC's C++ run-time.
constexpr std::uint64_t GccCppClass = 0x474E5543432B2B00;
// What a catcher of a foreign exception tells its cleanup.
constexpr int ForeignExceptionCaught = 1;

// The thrower's object, read and written through the system: the record's
// parameter is the foreign code's word, not a promise.
bool readObject(std::uintptr_t address, GccException &object) {
  return ReadForeign(address, object) && object.exceptionClass == GccCppClass;
}

bool isGccThrow(const EXCEPTION_RECORD &exception, GccException &object) {
  return exception.ExceptionCode == ExceptionCode::GccCpp && exception.NumberParameters >= 1 &&
         readObject(exception.ExceptionInformation[0], object);
}

} // namespace

void AimGccUnwind(EXCEPTION_RECORD &exception, void *targetFrame, const void *targetIp) {
  GccException object;
  if (!isGccThrow(exception, object))
    return;
  const std::uintptr_t target[3] = {reinterpret_cast<std::uintptr_t>(targetFrame),
                                    reinterpret_cast<std::uintptr_t>(targetIp), 0};
  SIZE_T written = 0;
  const auto address = exception.ExceptionInformation[0];
  if (!WriteProcessMemory(GetCurrentProcess(),
                          reinterpret_cast<void *>(address + offsetof(GccException, privateWords) +
                                                   sizeof(std::uintptr_t)),
                          target, sizeof target, &written))
    return;
  // The record itself carries them too, for the frames' handlers.
  exception.NumberParameters = 4;
  for (int i = 0; i < 3; ++i)
    exception.ExceptionInformation[i + 1] = target[i];
}

void ReleaseGccException(std::uint32_t code, std::uintptr_t exceptionObject) {
  GccException object;
  if (code == ExceptionCode::GccCpp && readObject(exceptionObject, object) &&
      object.cleanup != nullptr)
    object.cleanup(ForeignExceptionCaught, reinterpret_cast<GccException *>(exceptionObject));
}
