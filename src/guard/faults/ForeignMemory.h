#pragma once
// Reads of the library's memory that may not be there: what an exception's
// parameters point to is the foreign code's word, not a promise. A read is
// made only of pages the library itself could read, and goes through the
// system, which answers "not readable" where a plain read would fault, so a
// damaged object never raises a second exception inside the dispatch of the
// first. Nothing here allocates.
#include <cstddef>
#include <cstdint>

// Copies size bytes from address; false when any of them cannot be read.
bool ReadForeignBytes(std::uintptr_t address, void *into, std::size_t size);

template <class Value> bool ReadForeign(std::uintptr_t address, Value &value) {
  return ReadForeignBytes(address, &value, sizeof value);
}

// A pointer-sized word of the library's.
inline bool ReadForeignWord(std::uintptr_t address, std::uintptr_t &word) {
  return ReadForeign(address, word);
}

// What ReadForeignUnits found of a text ended by a zero unit.
struct ForeignText {
  std::size_t units = 0;   // copied, the terminator not counted
  bool terminated = false; // the terminator lay within the capacity
};

// Copies units of unitSize bytes (1 or 2) from address into into, up to
// capacity units, stopping at the first zero unit or the first unreadable
// page. A text that is not terminated within the capacity is copied cut;
// one that runs into unreadable memory first is not terminated either.
ForeignText ReadForeignUnits(std::uintptr_t address, void *into, std::size_t capacity,
                             std::size_t unitSize);
