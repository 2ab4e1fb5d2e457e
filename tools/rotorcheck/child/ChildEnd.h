#pragma once
// The child's end of the record pipe (rotorcheck's end is ParentEnd.h): rotorcheck
// --call-child PIPE GO PATH ENTRY... loads PATH, calls each ENTRY through the
// program's wrappers and writes one record per step (ChildRecord.h) to the
// pipe handle PIPE, waiting after each on the event handle GO. Not for
// users: the usage text does not name it. With --host NAME right after the
// switch, the process calls under that host's floating-point control
// (FloatingPointHosts.h), chosen before the library is loaded; without it,
// under the window's.
inline constexpr const wchar_t *CallChildSwitch = L"--call-child";
inline constexpr const wchar_t *ChildHostSwitch = L"--host";

// argv[1] is CallChildSwitch; returns the process's exit status.
int RunChildEnd(int argc, wchar_t **argv);
