#pragma once
// What a long run of this process could leak, read at one moment.
//
// Windows answers every count directly (GetGuiResources,
// GetProcessHandleCount, PrivateUsage). Wine 8 answers 0 to all of them, so
// each count falls back to walking the handles itself when the direct answer
// is 0:
//   - GDI objects: every value of the process's GDI handle table (its low 16
//     bits are the index, and Wine accepts a handle without its upper bits)
//     that GetObjectType recognises;
//   - USER objects: the process's windows (top-level, hidden, message-only,
//     and all their descendants), menus, and icons and cursors;
//   - kernel handles: the values GetHandleInformation accepts, from 4 up
//     until a long gap;
//   - private bytes: the process's PagefileUsage, which Wine fills with the
//     private memory in use.
#include <cstddef>
#include <string>

struct ProcessCounters {
  long gdiObjects = 0;
  long userObjects = 0;
  long kernelHandles = 0;
  long long privateBytes = 0;
};

ProcessCounters ReadProcessCounters();
// The GDI count alone, as ReadProcessCounters reads it.
long CountGdiObjects();

std::string Describe(const ProcessCounters &counters);
