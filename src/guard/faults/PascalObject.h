#pragma once
// What Delphi's and Free Pascal's objects share: the object's first word is
// its class (the address of the class's virtual method table, whose header
// names the class and its parent), and an Exception's first field after it
// is its Message. Each run-time lays out the header and the string its own
// way; a PascalClassLayout says where.
#include "guard/faults/ThrownObject.h"

#include <cstdint>

// What a class's header says of it.
struct PascalClassHeader {
  std::uintptr_t name;            // the address of its name, a ShortString
  std::uintptr_t parentReference; // where the parent's vmt is kept, or 0 for the root
};

struct PascalClassLayout {
  // Whether vmt is a class of this run-time's, as far as its header shows,
  // and what the header says.
  bool (*readHeader)(std::uintptr_t vmt, PascalClassHeader &header);
  // Copies the message string at address (not 0) into thrown.
  bool (*copyMessage)(std::uintptr_t string, ThrownObject &thrown);
};

// Reads the object's class name and, when the class is Exception or derives
// from it, its Message; false when object is not an object of the layout.
bool ReadPascalObject(std::uintptr_t object, const PascalClassLayout &layout, ThrownObject &thrown);
