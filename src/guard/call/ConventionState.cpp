// The state after an entry's call that the convention expects back on both
// architectures: the direction flag, the x87 register stack and control word,
// and MXCSR's control bits.
#include "guard/call/ConventionThunk.h"

#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t directionFlag = 0x400;

std::uint16_t environmentWord(const ThunkRecord &record, std::size_t offset) {
  std::uint16_t word;
  std::memcpy(&word, record.x87Environment + offset, sizeof word);
  return word;
}

} // namespace

void FindStateBreaches(const ThunkRecord &record, ConventionFindings &findings) {
  findings.directionFlagSet = (record.flagsAfter & directionFlag) != 0;
  // The stored environment: control word at 0, status at 4, tags at 8.
  // Two bits a register, both set for an empty one: counted at once.
  const unsigned tags = environmentWord(record, 8);
  const unsigned emptyRegisters = tags & (tags >> 1) & 0x5555u;
  findings.x87Values = 8 - std::popcount(emptyRegisters);
  findings.x87ControlBefore = record.x87ControlBefore;
  findings.x87ControlAfter = environmentWord(record, 0);
  findings.mxcsrBefore = record.mxcsrBefore;
  findings.mxcsrAfter = record.mxcsrAfter;
}
