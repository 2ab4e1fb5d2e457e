#include "guard/floating/FloatingPointState.h"

#include "guard/floating/FloatingPointHosts.h"
#include "guard/floating/TrapBits.h"

#include <xmmintrin.h>

// This file's code may use SSE on 32-bit x86 too, so that the MXCSR
// intrinsics below are inlined where they are called: the program needs a
// processor with SSE whatever its code, since the guard arms its traps.
#pragma GCC target("sse")

namespace {

// The host chosen for this process's calls, when its control is fixed
// rather than armed from the caller's; read at every call, set once before
// the first load.
struct CallsHost {
  bool fixed = false;
  FloatingPointControl control{};
  bool trapsArmed = true;
};
CallsHost callsHost;

constexpr unsigned ArmedTraps = TrapBit::Overflow | TrapBit::ZeroDivide | TrapBit::Invalid;
constexpr unsigned QuietTraps = TrapBit::Underflow | TrapBit::Inexact | TrapBit::Denormal;

std::uint32_t withoutFlags(std::uint32_t mxcsr) {
  return mxcsr & ~std::uint32_t{TrapBit::All};
}

// The x87 status word's bits that fnclex clears: the six exception flags
// (at the bits of their masks), stack fault, error summary and busy.
constexpr std::uint16_t X87SummaryBits = 0x8000 | 0x80 | 0x40;
constexpr std::uint16_t X87ClearedStatusBits = X87SummaryBits | TrapBit::All;
// Of those, the ones that could trap, or be taken for a trap, once the three
// traps are armed (the flags of the quiet three stay masked and are never
// read as a trap).
constexpr std::uint16_t X87ArmedStatusBits = X87SummaryBits | ArmedTraps;

// fnclex costs a hundred cycles and more on some processors, several times
// what reading the status word costs, and the bits are nearly always clear
// already.
void clearX87Exceptions(std::uint16_t bitsThatMatter) {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=a"(status));
  if ((status & bitsThatMatter) != 0)
    asm volatile("fnclex" : : : "memory");
}

// The 28-byte layout fnstenv stores and fldenv loads (32-bit protected
// mode, which 64-bit code uses too).
struct X87Environment {
  std::uint16_t control, reserved1;
  std::uint16_t status, reserved2;
  std::uint16_t tags, reserved3;
  std::uint32_t instructionOffset, instructionSelector, operandOffset, operandSelector;
};
static_assert(sizeof(X87Environment) == 28);

constexpr std::uint16_t AllEmptyTags = 0xFFFF;

bool sameX87Masks(std::uint16_t a, std::uint16_t b) {
  return (a & TrapBit::All) == (b & TrapBit::All);
}

// Changing the x87 exception masks with fldcw costs about a hundred
// nanoseconds on some processors (AMD's Zen, measured), and a change of its
// other bits next to nothing; loading a whole environment (fldenv) unmasks
// in less than half that time, and storing one (fnstenv, which masks every
// exception as it stores) masks in less than half too. So the masks change
// that way, and fldcw sets the rest.

// Unmasks: the control word given, the status flags all clear and the
// register stack empty. It is called between functions, where the calling
// conventions keep the register stack empty.
void loadX87ControlUnmasking(std::uint16_t control) {
  X87Environment environment{};
  environment.control = control;
  environment.tags = AllEmptyTags;
  asm volatile("fldenv %0"
               :
               : "m"(environment)
               : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

// Masks every exception, then sets the control word given (a control word
// that masks them all, as the program's own does).
void loadX87ControlMaskingAll(std::uint16_t control) {
  X87Environment stored;
  asm volatile("fnstenv %0" : "=m"(stored) : : "memory");
  WriteX87Control(control);
}

} // namespace

std::uint32_t ReadMxcsr() {
  return _mm_getcsr();
}

void WriteMxcsr(std::uint32_t value) {
  _mm_setcsr(value);
}

std::uint16_t ReadX87Control() {
  std::uint16_t value;
  asm volatile("fnstcw %0" : "=m"(value));
  return value;
}

void WriteX87Control(std::uint16_t value) {
  asm volatile("fldcw %0" : : "m"(value) : "memory");
}

FloatingPointControl CurrentFloatingPointControl() {
  return {ReadMxcsr(), ReadX87Control()};
}

bool SameControl(const FloatingPointControl &a, const FloatingPointControl &b) {
  return (a.mxcsr & MxcsrControlBits) == (b.mxcsr & MxcsrControlBits) &&
         (a.x87Control & X87ControlBits) == (b.x87Control & X87ControlBits);
}

std::uint32_t ArmedMxcsr(std::uint32_t mxcsr) {
  const std::uint32_t masks = withoutFlags(mxcsr) & ~(ArmedTraps << TrapBit::MxcsrMaskShift);
  return masks | QuietTraps << TrapBit::MxcsrMaskShift;
}

std::uint16_t ArmedX87Control(std::uint16_t controlWord) {
  return static_cast<std::uint16_t>((controlWord & ~ArmedTraps) | QuietTraps);
}

FloatingPointControl ArmedControl(const FloatingPointControl &caller) {
  if (callsHost.fixed)
    return callsHost.control;
  return {ArmedMxcsr(caller.mxcsr), ArmedX87Control(caller.x87Control)};
}

void SetCallsHost(const FloatingPointHost &host) {
  callsHost.fixed = !host.armsCallerControl;
  callsHost.control = {host.mxcsr, host.x87Control};
  callsHost.trapsArmed = TrapsArmed(host);
}

bool CallsTrapsArmed() {
  return callsHost.trapsArmed;
}

void ArmFloatingPointTraps(const FloatingPointControl &saved) {
  const FloatingPointControl calls = ArmedControl(saved);
  WriteMxcsr(calls.mxcsr);
  const std::uint16_t armed = calls.x87Control;
  if (!sameX87Masks(ReadX87Control(), armed)) {
    loadX87ControlUnmasking(armed); // its status flags cleared with it
    return;
  }
  clearX87Exceptions(X87ArmedStatusBits);
  WriteX87Control(armed);
}

void DeliverPendingX87Trap() {
  asm volatile("fwait" : : : "memory");
}

// The x87 on x64 too: the program's long double arithmetic uses it.
void RestoreFloatingPointControl(const FloatingPointControl &saved) {
  WriteMxcsr(withoutFlags(saved.mxcsr));
  clearX87Exceptions(X87ClearedStatusBits);
  if ((saved.x87Control & TrapBit::All) == TrapBit::All &&
      !sameX87Masks(ReadX87Control(), saved.x87Control))
    loadX87ControlMaskingAll(saved.x87Control);
  else
    WriteX87Control(saved.x87Control);
}

void RestoreFloatingPointAfterFault(const FloatingPointControl &saved) {
  WriteMxcsr(withoutFlags(saved.mxcsr));
  asm volatile("fninit" : : : "memory");
  WriteX87Control(saved.x87Control);
}

ArmedForCalls::ArmedForCalls() : own_(CurrentFloatingPointControl()), calls_(ArmedControl(own_)) {
  ArmFloatingPointTraps(own_);
}

ArmedForCalls::~ArmedForCalls() {
  if (!ownBack_)
    RestoreFloatingPointControl(own_);
}

void ArmedForCalls::Rearm() const {
  ownBack_ = false;
  RestoreFloatingPointControl(calls_);
}
