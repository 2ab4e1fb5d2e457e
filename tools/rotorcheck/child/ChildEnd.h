#pragma once
// The child's end of the record pipe (rotorcheck's end is ParentEnd.h): rotorcheck
// --call-child [--host NAME] PIPE/KEY GO PATH CALLS... loads PATH, makes the
// calls CALLS names (CaseCalling.h) and writes one record per step
// (ChildRecord.h), framed with KEY (RecordFrame.h), to the pipe handle PIPE,
// waiting after each the check reports apart on the event handle GO. The
// check's calls end with --settle MS: the child then keeps the library
// loaded until the threads it started have ended, at most MS milliseconds,
// telling every fault on them (ThreadRecords.h). With --host NAME the
// process calls under that host's floating-point control
// (FloatingPointHosts.h), chosen before the library is loaded; without it,
// under the window's. Not for users: the usage text does not name it.
inline constexpr const wchar_t *CallChildSwitch = L"--call-child";
inline constexpr const wchar_t *ChildHostSwitch = L"--host";
inline constexpr const wchar_t *SettleArgument = L"--settle";

// argv[1] is CallChildSwitch; returns the process's exit status.
int RunChildEnd(int argc, wchar_t **argv);
