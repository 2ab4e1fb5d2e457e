#pragma once
// The child's end of the record pipe (rotorcheck's end is ParentEnd.h): rotorcheck
// --call-child PIPE/KEY GO PATH ENTRY... loads PATH, calls each ENTRY through
// the program's wrappers and writes one record per step (ChildRecord.h),
// framed with KEY (RecordFrame.h), to the pipe handle PIPE, waiting after
// each on the event handle GO. Not for users: the usage text does not name
// it.
inline constexpr const wchar_t *CallChildSwitch = L"--call-child";

// argv[1] is CallChildSwitch; returns the process's exit status.
int RunChildEnd(int argc, wchar_t **argv);
