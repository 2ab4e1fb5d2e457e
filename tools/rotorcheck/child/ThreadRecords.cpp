/*
 * Passes what is known of the library's threads as lists of strings and turns it into report text.
 * Each record has a writer and a reader that agree only on the order and number of fields, so the
 * two change together. TellThreadFault decides where a fault is shown: in the call's own outcome,
 * in a note or in a host finding. The remaining functions word a thread that runs on, an exit that
 * hangs and a process that ends too early.
 */
#include "child/ThreadRecords.h"

namespace {

// Each count must equal the number of strings the matching writer returns, or the reader turns
// every record down.
constexpr std::size_t ThreadFaultFieldCount = 7;
constexpr std::size_t RunningThreadFieldCount = 2;

// "; the thread started at address ... in module 'rotor.dll'", and the
// library's own filter when it was asked first.
std::string whereAndFilter(const ThreadFaultRecord &fault) {
  // Each part brings its own "; ", so the text can follow the fault's words directly, and it stays
  // empty when neither field is set.
  std::string text;
  if (!fault.where.empty())
    text += "; the thread started " + fault.where;
  if (!fault.filterModule.empty())
    text += "; the unhandled-exception filter that module '" + fault.filterModule +
            "' installed was called first and did not handle it";
  return text;
}

} // namespace

// A const pointer at namespace scope is internal to its file by default; the header's extern
// declaration, seen first, makes this one visible to others.
const char *const ThreadFaultFix =
    "an exception that no handler takes ends the host on any thread, not only on the caller's: "
    "fix the fault, or handle it inside the thread's own function (__try/__except, try/catch, "
    "try ... except)";

std::vector<std::string> ThreadFaultFields(const ThreadFaultRecord &fault) {
  return {fault.phase, fault.entry, fault.during ? "1" : "0", fault.when,
          fault.where, fault.words, fault.filterModule};
}

std::optional<ThreadFaultRecord> ThreadFaultFromFields(const std::vector<std::string> &fields,
                                                       std::size_t first) {
  // With first = 1, for a tag in front, a fault needs exactly 8 strings; the check keeps every
  // index below in range.
  if (fields.size() != first + ThreadFaultFieldCount)
    return std::nullopt;
  return ThreadFaultRecord{fields[first],     fields[first + 1], fields[first + 2] == "1",
                           fields[first + 3], fields[first + 4], fields[first + 5],
                           fields[first + 6]};
}

std::vector<std::string> RunningThreadFields(const RunningThreadRecord &thread) {
  return {thread.when, thread.where};
}

std::optional<RunningThreadRecord> RunningThreadFromFields(const std::vector<std::string> &fields,
                                                           std::size_t first) {
  if (fields.size() != first + RunningThreadFieldCount)
    return std::nullopt;
  return RunningThreadRecord{fields[first], fields[first + 1]};
}

// The order of telling counts: the first fault changes a returned call's kind, so a second fault
// for the same call finds it failed and becomes a note.
void TellThreadFault(const ThreadFaultRecord &fault, CallOutcome *call,
                     std::vector<HostFinding> &hostFindings, std::vector<std::string> &notes) {
  if (call == nullptr) {
    hostFindings.push_back(
        {HostFinding::Kind::ThreadFault,
         "a thread started " + fault.when + " faulted: " + fault.words + whereAndFilter(fault),
         ThreadFaultFix});
    return;
  }
  if (call->kind != CallOutcome::Kind::Returned) {
    notes.push_back("a thread started " + fault.when + " faulted too: " + fault.words +
                    whereAndFilter(fault));
    return;
  }
  call->kind = fault.during ? CallOutcome::Kind::Faulted : CallOutcome::Kind::FaultedAfterReturning;
  call->message = std::string("a thread it started faulted ") +
                  (fault.during ? "while the call ran: " : "after the call had returned: ") +
                  fault.words + whereAndFilter(fault);
  call->fix = ThreadFaultFix;
}

std::string RunningThreadNote(const RunningThreadRecord &thread, const std::string &library,
                              unsigned settleSeconds) {
  std::string note = "a thread started " + thread.when + " was still running " +
                     std::to_string(settleSeconds) + (settleSeconds == 1 ? " second" : " seconds") +
                     " after the last call";
  if (!thread.where.empty())
    note += "; it started " + thread.where;
  // Unloading takes the library's code out of memory, so a thread still running there faults.
  return note + " (a host that unloads " + library + " while it runs faults in it)";
}

HostFinding ExitHangFinding(const std::string &library, unsigned timeoutSeconds) {
  return {HostFinding::Kind::ExitHangs,
          "the process that called " + library + " had not ended " +
              std::to_string(timeoutSeconds) + (timeoutSeconds == 1 ? " second" : " seconds") +
              " after its last call: the library's DllMain at process detach (or what it waits "
              "for there) does not return, which hangs the exit of every program that loads "
              "it; rotorcheck ended the process",
          "do not wait in DllMain at DLL_PROCESS_DETACH: when a process ends, the system has "
          "ended the library's other threads already, so an event they were to set is never "
          "set and a wait for them never ends; return at once when lpReserved is not NULL (the "
          "process is ending), and stop the library's threads in an entry the host calls before "
          "it unloads the library"};
}

// exitCodeText is expected to begin with "exit code", as ExitCodeText words it, so only "with"
// stands before it. The calls had all returned, so this is a host finding and not a call's
// outcome.
HostFinding EndedAfterCallsFinding(const std::string &library, const std::string &exitCodeText) {
  return {HostFinding::Kind::EndedAfterCalls,
          "the process that called " + library + " ended with " + exitCodeText +
              " after its last call had returned, before rotorcheck let it end: something the "
              "library left running (a thread, a timer) ended it",
          ThreadFaultFix};
}
