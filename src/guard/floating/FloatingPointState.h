#pragma once
// The processor's floating-point control around a guarded call. Outside the
// call every trap stays masked, as the system's own code expects; inside it
// overflow, zero division and invalid operation trap, and underflow,
// inexact and denormal operands never do. Both units are armed alike, on
// every target: foreign code may use either, and a run-time may read the
// masks from one and write them to both.
#include <cstdint>

struct FloatingPointHost;

struct FloatingPointControl {
  std::uint32_t mxcsr;
  std::uint16_t x87Control;
};

FloatingPointControl CurrentFloatingPointControl();

// Each control register alone, exactly as the processor holds it, status
// flags included: what the calls below are built from.
std::uint32_t ReadMxcsr();
void WriteMxcsr(std::uint32_t value);
std::uint16_t ReadX87Control();
void WriteX87Control(std::uint16_t value);

// The bits that decide how the processor computes: MXCSR without its status
// flags; the x87 control word's exception masks, precision and rounding (its
// other bits are reserved or without effect).
constexpr std::uint32_t MxcsrControlBits = 0xFFC0;
constexpr std::uint16_t X87ControlBits = 0x0F3F;
// What a message shows of the x87 control word: bits 0-12, the reserved and
// the infinity bit included as the processor reads them back. (The status
// flags are a word of their own there.)
constexpr std::uint16_t X87ShownBits = 0x1FFF;

// Whether both compute alike, status flags aside.
bool SameControl(const FloatingPointControl &a, const FloatingPointControl &b);

// The armed values derived from the caller's: status flags cleared, the three
// traps unmasked, the other three masked, rounding and the rest unchanged.
std::uint32_t ArmedMxcsr(std::uint32_t mxcsr);
std::uint16_t ArmedX87Control(std::uint16_t controlWord);
// Both: the control a guarded call runs under, and a foreign library loads
// under (ForeignLoad.h); or, once a host of fixed control is chosen, that
// host's control, whatever the caller's.
FloatingPointControl ArmedControl(const FloatingPointControl &caller);

// Chooses, once per process and before any foreign library is loaded, the
// host (FloatingPointHosts.h) whose control every later load and guarded
// call runs under, as that host's start-up leaves it. The window never
// chooses: its calls stay armed from the program's own control, which is
// the default host's. Not for a process that has loaded one already: a
// run-time that saved the control at its load would restore another.
void SetCallsHost(const FloatingPointHost &host);
// Whether the calls run with their traps armed, as the window's do: then a
// result wider than a double that a double cannot hold raises as the caller
// stores it, where a host with the traps masked stores infinity.
bool CallsTrapsArmed();

// Clears the pending status flags of the armed traps first (a stale flag
// would otherwise trap, or name the wrong trap, at the next instruction),
// then arms.
void ArmFloatingPointTraps(const FloatingPointControl &saved);

// After the call returns: an x87 trap waits for the next floating-point
// instruction, so give it one here, while the call still counts as guarded.
void DeliverPendingX87Trap();

// Clears the status flags and puts the caller's control back exactly, the
// x87 control word on every target.
void RestoreFloatingPointControl(const FloatingPointControl &saved);

// The same after a fault: the abandoned code may have left values on the
// x87 register stack, so the x87 is reset entirely before its control word
// is restored.
void RestoreFloatingPointAfterFault(const FloatingPointControl &saved);

// For its lifetime the processor holds the control guarded calls run under,
// armed from the control found at its start, which its end puts back. A
// library loaded and called inside one scope costs one change of control
// instead of three: on some processors each change of the x87 masks costs
// about a hundred nanoseconds. A guarded call inside the scope puts back the
// control from before it (Own()) when it returns, so the scope's end then
// changes nothing. Nothing but the loads and calls may run inside: the
// program's own arithmetic expects every trap masked.
class ArmedForCalls {
public:
  ArmedForCalls();
  ~ArmedForCalls();
  ArmedForCalls(const ArmedForCalls &) = delete;
  ArmedForCalls &operator=(const ArmedForCalls &) = delete;

  const FloatingPointControl &Own() const { return own_; }
  const FloatingPointControl &Calls() const { return calls_; }
  // Sets the calls' control again, its status flags cleared: after foreign
  // code that may have changed it.
  void Rearm() const;
  // A guarded call inside the scope has just put back Own(), with its status
  // flags cleared: until the next Rearm() the scope's end has nothing to
  // change, and skips reading the status word again.
  void OwnControlIsBack() const { ownBack_ = true; }

private:
  FloatingPointControl own_;
  FloatingPointControl calls_;
  mutable bool ownBack_ = false;
};
