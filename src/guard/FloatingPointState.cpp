#include "FloatingPointState.h"

#include "FaultKind.h"

namespace {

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

} // namespace

std::uint32_t ReadMxcsr() {
  std::uint32_t value;
  asm volatile("stmxcsr %0" : "=m"(value));
  return value;
}

void WriteMxcsr(std::uint32_t value) {
  asm volatile("ldmxcsr %0" : : "m"(value) : "memory");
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
  return {ArmedMxcsr(caller.mxcsr), ArmedX87Control(caller.x87Control)};
}

void ArmFloatingPointTraps(const FloatingPointControl &saved) {
  WriteMxcsr(ArmedMxcsr(saved.mxcsr));
  clearX87Exceptions(X87ArmedStatusBits);
  WriteX87Control(ArmedX87Control(saved.x87Control));
}

void DeliverPendingX87Trap() {
  asm volatile("fwait" : : : "memory");
}

// The x87 on x64 too: the program's long double arithmetic uses it.
void RestoreFloatingPointControl(const FloatingPointControl &saved) {
  WriteMxcsr(withoutFlags(saved.mxcsr));
  clearX87Exceptions(X87ClearedStatusBits);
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
  RestoreFloatingPointControl(own_);
}

void ArmedForCalls::Rearm() const {
  RestoreFloatingPointControl(calls_);
}
