/*
 * Builds the CallOutcome for a call that did not come back as it should: it hung, ended its thread
 * or its process, or broke the report. Each builder starts from a default outcome and fills the
 * fields its kind needs, among them a message saying what happened and, in most cases, a fix. An
 * exit code is put into words by one path and into advice by another, and both rest on the same
 * test of its range. No state is kept between calls.
 */
#include "child/ProcessEnd.h"

#include "guard/faults/ExceptionCodes.h"

#include <cstdio>

namespace {

// The prefix, eight digits and the terminating null take 11 bytes, so 16 hold any 32-bit code.
std::string hex(std::uint32_t code) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "0x%08X", static_cast<unsigned>(code));
  return digits;
}

std::string who(std::string_view entry) {
  return "\"" + std::string(entry) + "\" in rotor.dll";
}

// A code that the library's run-time ends the process with says more than
// any other: no handler of any host could have taken it.
std::string endedProcessFix(std::uint32_t code) {
  constexpr std::uint32_t stackBufferOverrun = 0xC0000409; // /GS failure, fast fail
  constexpr std::uint32_t runTimeAbort = 3;                // abort, and so std::terminate
  const std::string noExit = "do not call ExitProcess, exit or abort in the library";
  // This test must come before IsExceptionCode: 0xC0000409 is in that range too and would
  // otherwise get the advice to catch an exception, which cannot stop a fast fail.
  if (code == stackBufferOverrun)
    return "the library's run-time found a broken stack-buffer check (/GS) or called fast "
           "fail, which ends the process in any host and cannot be caught: look for a write "
           "past the end of a local array or buffer in the entry or in what it calls";
  // A plain exit(3) gives the same code as abort, so the advice ends with noExit as well.
  if (code == runTimeAbort)
    return "exit code 3 is the C run-time's abort, which std::terminate calls: look for a "
           "throw out of a noexcept function or a destructor, or an exception no catch took in "
           "a library built without unwinding through its callers; and " +
           noExit;
  if (IsExceptionCode(code))
    return "an exception left the entry and no handler took it: catch every exception inside "
           "the entry and return a result";
  return "an entry must return to its caller: " + noExit;
}

} // namespace

bool IsExceptionCode(std::uint32_t code) {
  return code >= 0x80000000u;
}

// 3 becomes "exit code 3" in decimal, while a code from 0x80000000 up is shown in hexadecimal;
// when no name is known for it, the brackets are left out.
std::string ExitCodeText(std::uint32_t code) {
  if (!IsExceptionCode(code))
    return "exit code " + std::to_string(code);
  if (const std::string_view name = ExceptionCodeName(code); !name.empty())
    return "exit code " + hex(code) + " (" + std::string(name) + ")";
  return "exit code " + hex(code);
}

CallOutcome NotReturnedOutcome(std::string_view entry, std::string expression,
                               unsigned timeoutSeconds) {
  CallOutcome outcome;
  outcome.kind = CallOutcome::Kind::NotReturned;
  outcome.expression = std::move(expression);
  outcome.timeoutSeconds = timeoutSeconds;
  outcome.message = who(entry) + " had not returned after " + std::to_string(timeoutSeconds) +
                    (timeoutSeconds == 1 ? " second" : " seconds") +
                    "; rotorcheck ended the process that called it";
  outcome.fix = "an entry must return to its caller: look for a loop or a wait in it that does "
                "not end (or give it more time with --timeout SECONDS)";
  return outcome;
}

CallOutcome EndedThreadOutcome(std::string_view entry, std::string expression, std::uint32_t code) {
  CallOutcome outcome;
  outcome.kind = CallOutcome::Kind::EndedThread;
  outcome.expression = std::move(expression);
  outcome.exitCode = code;
  // The code here is the thread's, kept in the same exitCode field as a process's; the kind tells
  // them apart.
  outcome.message = who(entry) + " ended the thread that called it, with " + ExitCodeText(code) +
                    " (ExitThread, or a run-time's _endthread or _endthreadex)";
  outcome.fix = "an entry must return to its caller: never end the thread it is called on";
  return outcome;
}

CallOutcome ReportBrokenOutcome(std::string expression, const std::string &why) {
  CallOutcome outcome;
  outcome.kind = CallOutcome::Kind::ReportBroken;
  outcome.expression = std::move(expression);
  outcome.message = "the library broke the calling process's report" +
                    (why.empty() ? std::string() : " during this call: " + why);
  // Without a why, an earlier call did the damage: this one gets no fix, since the advice belongs
  // to that call.
  if (!why.empty())
    outcome.fix = "a library must write only to handles it opened itself and close none it did "
                  "not open (its process's standard handles among them)";
  return outcome;
}

CallOutcome EndedProcessOutcome(std::string_view entry, std::string expression,
                                std::uint32_t code) {
  CallOutcome outcome;
  outcome.kind = CallOutcome::Kind::EndedProcess;
  outcome.expression = std::move(expression);
  outcome.exitCode = code;
  outcome.message = who(entry) + " ended the process with " + ExitCodeText(code);
  outcome.fix = endedProcessFix(code);
  return outcome;
}
