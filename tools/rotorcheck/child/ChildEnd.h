#pragma once
// The child's end of the record pipe (rotorcheck's end is ParentEnd.h): rotorcheck
// --call-child PIPE GO PATH --settle MS ENTRY... loads PATH, calls each ENTRY
// through the program's wrappers and writes one record per step
// (ChildRecord.h) to the pipe handle PIPE, waiting after each on the event
// handle GO; then it keeps the library loaded until the threads it started
// have ended, at most MS milliseconds, telling every fault on them
// (ThreadRecords.h). Not for users: the usage text does not name it.
inline constexpr const wchar_t *CallChildSwitch = L"--call-child";
inline constexpr const wchar_t *SettleArgument = L"--settle";

// argv[1] is CallChildSwitch; returns the process's exit status.
int RunChildEnd(int argc, wchar_t **argv);
