// Where the guard page goes back after a stack overflow, and that no frame in
// use ever lies on it: another thread reading an object on this thread's
// stack would meet the guard page and end the process.
#include "guard/faults/StackGuardPage.h"
#include "GuardTestSupport.h"
#include "win32/KernelHandle.h"
#include "win32/ThreadBlock.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace {

constexpr std::uintptr_t Page = 0x1000;
constexpr std::uintptr_t Base = 0x100000; // the reservation's lowest address

struct PlacementCase {
  const char *name;
  std::uintptr_t stackPointer;
  std::uint32_t guarantee;
  std::optional<std::uintptr_t> guard;
};

const PlacementCase PlacementCases[] = {
    {"mid-page", 0x180A40, 0, 0x17F000},
    {"on a page's first byte", 0x180000, 0, 0x17F000},
    {"on a page's last byte", 0x180FFF, 0, 0x17F000},
    {"guarantee rounded up to whole pages", 0x180A40, 0x10001, 0x17F000},
    // Lowest guard: above the reservation's last page and the guarantee.
    {"just room above the guarantee", Base + 2 * Page + 0x10000 + 8, 0x10000,
     Base + Page + 0x10000},
    {"no room above the guarantee", Base + Page + 0x10000 + 8, 0x10000, std::nullopt},
    {"no room without a guarantee", Base + Page + 8, 0, std::nullopt},
    {"on the reservation's last page", Base + 8, 0, std::nullopt},
};

TEST(StackGuardPage, GoesOnThePageBelowTheCallersAboveWhatTheSystemKeeps) {
  for (const PlacementCase &c : PlacementCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StackGuardPageBelow(c.stackPointer, Base, c.guarantee, Page), c.guard);
  }
}

using RecurseFunc = std::uint32_t (*)(std::uint32_t, std::uint32_t);

bool isGuardPage(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION region{};
  return VirtualQuery(reinterpret_cast<void *>(address), &region, sizeof region) != 0 &&
         region.State == MEM_COMMIT && (region.Protect & PAGE_GUARD) != 0;
}

struct StackPages {
  bool guardAtOrAboveCaller = false;
  bool guardBelowCaller = false;
  // Where the system writes an exception's records as the stack grows: the
  // guard page must be just below the thread's stack limit for it to see it.
  bool guardJustBelowLimit = false;
};

// Which pages of this thread's stack are guard pages, from the reservation's
// lowest address to the stack's base.
StackPages stackPagesAround(std::uintptr_t callerAddress) {
  const auto high = reinterpret_cast<std::uintptr_t>(ThreadInformationBlock()->StackBase);
  const std::uintptr_t callerPage = callerAddress / Page * Page;
  StackPages pages;
  for (std::uintptr_t at = StackReservationBase(); at < high; at += Page)
    if (isGuardPage(at))
      (at >= callerPage ? pages.guardAtOrAboveCaller : pages.guardBelowCaller) = true;
  const auto limit = reinterpret_cast<std::uintptr_t>(ThreadInformationBlock()->StackLimit);
  pages.guardJustBelowLimit = isGuardPage(limit - Page);
  return pages;
}

struct ThreadResult {
  StackPages afterFirstCall;
  StackPages afterOverflow;
  bool overflowRaised = false;
};

// On a thread of its own, so that the first guarded call of the thread is
// this one and the overflow does not touch the test runner's stack.
DWORD WINAPI callsOnFreshThread(void *out) {
  auto &result = *static_cast<ThreadResult *>(out);
  volatile int callerLocal = 0;
  const auto callerAddress = reinterpret_cast<std::uintptr_t>(&callerLocal);
  Guarded([] {});
  result.afterFirstCall = stackPagesAround(callerAddress);
  const GuardFaults library;
  const auto recurse = library.entry<RecurseFunc>("Recurse");
  try {
    Guarded([&] { recurse(0, UINT32_MAX); });
  } catch (const Exception &) {
    result.overflowRaised = true;
  }
  result.afterOverflow = stackPagesAround(callerAddress);
  return 0;
}

TEST(StackGuardPage, LiesBelowTheCallersFramesAfterTheFirstCallAndAfterAnOverflow) {
  ThreadResult result;
  {
    const KernelHandle thread(CreateThread(nullptr, 1024 * 1024, &callsOnFreshThread, &result,
                                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    ASSERT_TRUE(thread);
    WaitForSingleObject(thread.get(), INFINITE);
  }
  EXPECT_TRUE(result.overflowRaised);
  EXPECT_FALSE(result.afterFirstCall.guardAtOrAboveCaller);
  EXPECT_TRUE(result.afterFirstCall.guardBelowCaller);
  EXPECT_TRUE(result.afterFirstCall.guardJustBelowLimit);
  EXPECT_FALSE(result.afterOverflow.guardAtOrAboveCaller);
  EXPECT_TRUE(result.afterOverflow.guardBelowCaller);
  EXPECT_TRUE(result.afterOverflow.guardJustBelowLimit);
}

// Another thread reads an object of the calling thread's frame while the
// calling thread's first guarded call puts its guard page back, as the
// hung-call watcher reads the program's state while a call begins. A guard
// page on that object's page, however briefly, is met by the reader.
std::atomic<volatile int *> readTarget{nullptr};
std::atomic<bool> reading{true};
std::atomic<int> guardPagesMet{0};
std::atomic<unsigned> readerPasses{0};
DWORD readerThreadId = 0;

LONG CALLBACK countGuardPagesOfTheReader(EXCEPTION_POINTERS *pointers) {
  if (GetCurrentThreadId() != readerThreadId ||
      pointers->ExceptionRecord->ExceptionCode != EXCEPTION_GUARD_PAGE)
    return EXCEPTION_CONTINUE_SEARCH;
  ++guardPagesMet;
  return EXCEPTION_CONTINUE_EXECUTION; // meeting it took the guard away
}

DWORD WINAPI readWhatIsPublished(void *) {
  while (reading) {
    if (volatile int *target = readTarget.load())
      (void)*target;
    ++readerPasses;
  }
  return 0;
}

DWORD WINAPI firstGuardedCallWhileRead(void *) {
  volatile int shared = 0;
  readTarget = &shared;
  Guarded([] {});
  readTarget = nullptr;
  // The frame goes when this thread ends: not before the reader has left it.
  const unsigned passes = readerPasses;
  while (readerPasses - passes < 2)
    YieldProcessor();
  return 0;
}

TEST(StackGuardPage, IsNeverOnAPageAnotherThreadReadsWhileTheCallBegins) {
  void *counter = AddVectoredExceptionHandler(1, &countGuardPagesOfTheReader);
  const KernelHandle reader(
      CreateThread(nullptr, 0, &readWhatIsPublished, nullptr, 0, &readerThreadId));
  ASSERT_TRUE(reader);
  for (int round = 0; round < 300 && guardPagesMet == 0; ++round) {
    const KernelHandle caller(
        CreateThread(nullptr, 0, &firstGuardedCallWhileRead, nullptr, 0, nullptr));
    ASSERT_TRUE(caller);
    WaitForSingleObject(caller.get(), INFINITE);
  }
  reading = false;
  WaitForSingleObject(reader.get(), INFINITE);
  RemoveVectoredExceptionHandler(counter);
  EXPECT_EQ(guardPagesMet, 0);
}

} // namespace
