#pragma once
// The libraries of tests/fixtures/msvc, built as Microsoft's compiler builds
// them, and what each of their entries gives in a host: one table for the
// window's tests and rotorcheck's. A text's "{address}" stands for any
// address, "{null}" for address 0, each with all the digits of a pointer.
#include <string>
#include <vector>

namespace msvc_libraries {

enum class Entry { Version, Multiply, getAzimuth, Add, ReturnTwoStrings, ANDER };

enum class Behaviour {
  Answers,     // the library handles its exception: its own answer is shown, as in any host
  Escapes,     // an exception leaves the entry: named, and the program goes on
  EndsProcess, // the library's run-time ends the process, in any host: only rotorcheck can tell
};

struct Case {
  const wchar_t *fixture;
  Entry entry;
  Behaviour behaviour;
  // Answers: the value shown. Escapes: the fault's text. EndsProcess: parts
  // of the fault and of its fix.
  std::vector<std::string> says;
};

// An escaping Visual C++ throw of std::runtime_error("rotor: boom"), as the
// fault names it: its type and message read from the throw.
inline const std::string escapedThrow = "A C++ exception std::runtime_error (\"rotor: boom\") "
                                        "(Visual C++, code E06D7363) thrown in module 'rotor.dll' "
                                        "escaped the entry";

inline const Case cases[] = {
    // Each handled where it happened, as the library's own handlers do it.
    {L"msvc_handlers", Entry::getAzimuth, Behaviour::Answers, {"-1"}}, // SEH access violation
    {L"msvc_handlers", Entry::Add, Behaviour::Answers, {"-3"}},        // C++ throw caught inside
    // Its stack overflow handled by __except, the guard page reset; a plain
    // host under 64-bit Wine dies there (too little stack left to dispatch).
    {L"msvc_handlers", Entry::Multiply, Behaviour::Answers, {"-4"}},
    // Escapes through a __finally and past a destructor (msvc_cleanup's
    // window test shows both ran).
    {L"msvc_cleanup",
     Entry::Add,
     Behaviour::Escapes,
     {"Access violation at address {address} in module 'rotor.dll'. Read of address {null}"}},
    {L"msvc_cleanup", Entry::ANDER, Behaviour::Escapes, {escapedThrow}},
    // RaiseException, unhandled: the raiser is the library, with and
    // without frame pointers.
    {L"msvc_raises",
     Entry::Add,
     Behaviour::Escapes,
     {"Exception E0001234 at address {address} in module 'rotor.dll' escaped the entry"}},
    {L"msvc_raises_frame_pointers",
     Entry::Add,
     Behaviour::Escapes,
     {"Exception E0001234 at address {address} in module 'rotor.dll' escaped the entry"}},
#if defined(__i386__)
    // The run-time's fast fail (int 29h) after its /GS check: 32-bit Wine
    // raises an access violation there, which a plain host dies of, instead
    // of ending the process as Windows and 64-bit Wine do.
    {L"msvc_gs_failure",
     Entry::getAzimuth,
     Behaviour::Escapes,
     {"Access violation at address {address} in module 'rotor.dll'. Read of address FFFFFFFF"}},
#else
    {L"msvc_gs_failure",
     Entry::getAzimuth,
     Behaviour::EndsProcess,
     {"\"getAzimuth\" in rotor.dll ended the process with exit code 0xC0000409",
      "broken stack-buffer check (/GS) or called fast fail",
      "write past the end of a local array or buffer"}},
#endif
    {L"msvc_terminate",
     Entry::ANDER,
     Behaviour::EndsProcess,
     {"\"ANDER\" in rotor.dll ended the process with exit code 3", "std::terminate",
      "a throw out of a noexcept function"}},
};

} // namespace msvc_libraries
