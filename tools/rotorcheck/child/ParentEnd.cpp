#include "child/ParentEnd.h"

#include "WinText.h"
#include "child/ChildEnd.h"
#include "child/ChildProcess.h"
#include "child/ChildRecord.h"
#include "child/ProcessEnd.h"
#include "child/ThreadRecords.h"

#include <memory>

namespace {

// A process start, not the library's code: generous, since the first start
// on a loaded machine (the emulated 32-bit one) was seen to take half a minute.
constexpr DWORD StartLimitMs = 120000;

// The window's host goes unnamed: its child is started as before hosts were chosen.
std::vector<std::wstring> childArguments(const std::wstring &path, const ChildCallArguments &calls,
                                         std::size_t first, const FloatingPointHost &host) {
  std::vector<std::wstring> arguments{CallChildSwitch};
  if (&host != &DefaultFloatingPointHost)
    arguments.insert(arguments.end(), {ChildHostSwitch, FromUtf8(host.name)});
  arguments.insert(arguments.end(), {ChildProcess::PipeArgument, ChildProcess::GoArgument, path});
  for (std::wstring &argument : calls(first))
    arguments.push_back(std::move(argument));
  return arguments;
}

// What the child told of the library's threads, set aside as it came
// between the records of its steps.
struct ThreadsTold {
  std::vector<ThreadFaultRecord> faults;
  std::vector<RunningThreadRecord> running;
};

// The next line of the child's steps; the records of its threads that come
// first go to told.
std::optional<std::string> nextStepLine(ChildProcess &child, DWORD timeoutMs,
                                        LibraryOutput &written, ThreadsTold &told) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    std::optional<std::string> line =
        child.NextLine(now < deadline ? static_cast<DWORD>(deadline - now) : 0, written);
    if (!line)
      return line;
    const std::vector<std::string> record = DecodeRecord(*line);
    if (record[0] == ChildTag::ThreadFault) {
      if (std::optional<ThreadFaultRecord> fault = ThreadFaultFromFields(record, 1))
        told.faults.push_back(std::move(*fault));
    } else if (record[0] == ChildTag::ThreadRunning) {
      if (std::optional<RunningThreadRecord> thread = RunningThreadFromFields(record, 1))
        told.running.push_back(std::move(*thread));
    } else {
      return line;
    }
  }
}

std::string seconds(unsigned count) {
  return std::to_string(count) + (count == 1 ? " second" : " seconds");
}

// An exit code the child reports, in decimal.
std::uint32_t codeOf(const std::string &field) {
  return static_cast<std::uint32_t>(std::strtoul(field.c_str(), nullptr, 10));
}

// Why the library did not load in the child: the child's own record, or
// what became of the child while it loaded.
std::string loadFailure(ChildProcess &child, const std::optional<std::string> &line,
                        unsigned timeoutSeconds, LibraryOutput &written, DWORD &errorCode) {
  if (line) {
    const std::vector<std::string> record = DecodeRecord(*line);
    if (record[0] == ChildTag::LoadFailed && record.size() == 3) {
      errorCode = static_cast<DWORD>(std::strtoul(record[2].c_str(), nullptr, 10));
      return record[1];
    }
    if (record[0] == ChildTag::ThreadEnded && record.size() == 2) {
      child.AwaitEnd(StartLimitMs, written);
      return "loading it ended the thread that loaded it, with " + ExitCodeText(codeOf(record[1])) +
             ": its DllMain, or that of a library it needs, ended it";
    }
    if (record[0] == ChildTag::Broken && record.size() == 2)
      return "the library broke the calling process's report as it loaded: " + record[1];
    return "rotorcheck could not read what its calling process reported: " + *line;
  }
  if (!child.ReportBroken().empty()) {
    child.End(written);
    return "the library broke the calling process's report as it loaded: " + child.ReportBroken();
  }
  if (child.Ended())
    return "loading it ended the process with " + ExitCodeText(child.ExitCode()) +
           ": its DllMain, or that of a library it needs, ended it";
  child.End(written);
  return "Windows had not finished loading it after " + seconds(timeoutSeconds) +
         ": its DllMain does not return (rotorcheck ended the process that loaded it)";
}

// A child that has said it runs, or nothing (and why not). Wine was seen to
// fail a start now and then under load (CreateProcess error 1359, or a
// process that ends at once without a word), so a start that fails so is
// tried again; one that hangs is not.
std::unique_ptr<ChildProcess> readyChild(const std::vector<std::wstring> &arguments,
                                         std::string &error, LibraryOutput &written) {
  constexpr int Tries = 3;
  for (int tried = 1;; ++tried) {
    auto child = std::make_unique<ChildProcess>(arguments);
    if (!child->Started()) {
      error = "rotorcheck could not start a process of its own to call them: error " +
              std::to_string(child->StartError());
    } else if (const std::optional<std::string> ready = child->NextLine(StartLimitMs, written);
               ready && DecodeRecord(*ready)[0] == ChildTag::Ready) {
      return child;
    } else if (!child->Ended()) {
      error = "rotorcheck's own process for the calls did not start within " +
              seconds(StartLimitMs / 1000);
      return nullptr;
    } else {
      error = "rotorcheck's own process for the calls ended as it started, with " +
              ExitCodeText(child->ExitCode());
    }
    if (tried == Tries)
      return nullptr;
  }
}

// Waits until the child has loaded the library: nothing when it did, else
// why not. The result gets what the library's start-up changed and wrote.
std::string loadInChild(ChildProcess &child, unsigned timeoutSeconds, CallsInChildren &result,
                        ThreadsTold &told) {
  const std::optional<std::string> loaded =
      nextStepLine(child, timeoutSeconds * 1000, result.outputOutsideCalls, told);
  if (loaded) {
    const std::vector<std::string> record = DecodeRecord(*loaded);
    if (record[0] == ChildTag::Loaded) {
      if (record.size() > 1)
        result.startupChange = record[1];
      return {};
    }
  }
  return loadFailure(child, loaded, timeoutSeconds, result.outputOutsideCalls,
                     result.loadErrorCode);
}

// The outcome of one call as the child reported it, or as its end tells it;
// written gets what the library wrote meanwhile.
CallOutcome readOutcome(ChildProcess &child, const ChildCall &call, unsigned timeoutSeconds,
                        LibraryOutput &written, ThreadsTold &told) {
  const std::optional<std::string> line = nextStepLine(child, timeoutSeconds * 1000, written, told);
  if (line) {
    const std::vector<std::string> record = DecodeRecord(*line);
    if (record[0] == ChildTag::Called)
      if (std::optional<CallOutcome> outcome = OutcomeFromFields(record, 1))
        return *outcome;
    if (record[0] == ChildTag::ThreadEnded && record.size() == 2) {
      child.AwaitEnd(timeoutSeconds * 1000, written); // the child ends itself
      return EndedThreadOutcome(call.entry, call.expression, codeOf(record[1]));
    }
    if (record[0] == ChildTag::Broken && record.size() == 2) {
      child.End(written);
      return ReportBrokenOutcome(call.expression, record[1]);
    }
    CallOutcome unreadable{CallOutcome::Kind::Faulted, call.expression, {}, {}, {}};
    unreadable.message = "rotorcheck could not read what its calling process reported: " + *line;
    return unreadable;
  }
  if (!child.ReportBroken().empty()) {
    child.End(written);
    return ReportBrokenOutcome(call.expression, child.ReportBroken());
  }
  if (child.Ended())
    return EndedProcessOutcome(call.entry, call.expression, child.ExitCode());
  child.End(written);
  return NotReturnedOutcome(call.entry, call.expression, timeoutSeconds);
}

// The outcome of one call, with what the library wrote during it.
CallOutcome nextOutcome(ChildProcess &child, const ChildCall &call, unsigned timeoutSeconds,
                        ThreadsTold &told) {
  LibraryOutput written;
  CallOutcome outcome = readOutcome(child, call, timeoutSeconds, written, told);
  outcome.output = std::move(written);
  return outcome;
}

// The child is done with: the call took it down, or broke its report.
bool lastOfTheChild(const CallOutcome &outcome) {
  return TraitsOf(outcome.kind).source != OutcomeSource::Child;
}

bool reportBroken(const CallsInChildren &result) {
  return !result.outcomes.empty() && result.outcomes.back().kind == CallOutcome::Kind::ReportBroken;
}

constexpr const char *LibraryName = "rotor.dll";

// After the last call: the child settles (what its threads do meanwhile goes
// to told), then ends, unloading the library, which may write more. A
// process that does not end, or ends with an exception's code, is the
// library's doing.
void settleAndEnd(ChildProcess &child, unsigned timeoutSeconds, unsigned settleSeconds,
                  CallsInChildren &result, ThreadsTold &told) {
  LibraryOutput &written = result.outputOutsideCalls;
  const std::optional<std::string> settled =
      nextStepLine(child, (settleSeconds + timeoutSeconds) * 1000, written, told);
  if ((!settled && !child.Ended()) || !child.AwaitEnd(timeoutSeconds * 1000, written)) {
    child.End(written);
    result.hostFindings.push_back(ExitHangFinding(LibraryName, timeoutSeconds));
  } else if (IsExceptionCode(child.ExitCode())) {
    result.hostFindings.push_back(
        EndedAfterCallsFinding(LibraryName, ExitCodeText(child.ExitCode())));
  }
}

// Each fault on a thread of the library's goes to the latest of this child's
// calls of the entry its thread was started in, from first on.
void tellThreads(const ThreadsTold &told, const std::vector<ChildCall> &entries, std::size_t first,
                 unsigned settleSeconds, CallsInChildren &result) {
  for (const ThreadFaultRecord &fault : told.faults) {
    CallOutcome *call = nullptr;
    if (fault.phase == ThreadPhaseKey::Call)
      for (std::size_t i = result.outcomes.size(); i > first && call == nullptr; --i)
        if (entries[i - 1].entry == fault.entry)
          call = &result.outcomes[i - 1];
    TellThreadFault(fault, call, result.hostFindings, result.notes);
  }
  for (const RunningThreadRecord &thread : told.running)
    result.notes.push_back(RunningThreadNote(thread, LibraryName, settleSeconds));
}

// Calls the entries not called yet, until one takes the child down; else
// lets it settle and end.
void callInChild(ChildProcess &child, const std::vector<ChildCall> &entries,
                 unsigned timeoutSeconds, unsigned settleSeconds, CallsInChildren &result,
                 ThreadsTold &told) {
  const std::size_t first = result.outcomes.size();
  bool tookItDown = false;
  while (result.outcomes.size() < entries.size() && !tookItDown) {
    result.outcomes.push_back(
        nextOutcome(child, entries[result.outcomes.size()], timeoutSeconds, told));
    tookItDown = lastOfTheChild(result.outcomes.back());
  }
  if (!tookItDown)
    settleAndEnd(child, timeoutSeconds, settleSeconds, result, told);
  tellThreads(told, entries, first, settleSeconds, result);
}

} // namespace

CallsInChildren RunCallsInChildren(const std::wstring &path, const std::vector<ChildCall> &entries,
                                   const ChildCallArguments &arguments, unsigned timeoutSeconds,
                                   const FloatingPointHost &host, unsigned settleSeconds) {
  CallsInChildren result;
  do {
    std::string error;
    ThreadsTold told;
    const std::unique_ptr<ChildProcess> child =
        readyChild(childArguments(path, arguments, result.outcomes.size(), host), error,
                   result.outputOutsideCalls);
    if (child != nullptr)
      error = loadInChild(*child, timeoutSeconds, result, told);
    if (error.empty()) {
      callInChild(*child, entries, timeoutSeconds, settleSeconds, result, told);
      // What the library does to one report it does to the next: no call
      // after is believed, nor made.
      while (reportBroken(result) && result.outcomes.size() < entries.size())
        result.outcomes.push_back(
            ReportBrokenOutcome(entries[result.outcomes.size()].expression, {}));
    } else if (result.outcomes.empty()) {
      result.loadError = error;
      return result;
    } else {
      // An entry before ended its process, and now the library does not load.
      while (result.outcomes.size() < entries.size()) {
        const ChildCall &entry = entries[result.outcomes.size()];
        result.outcomes.push_back({CallOutcome::Kind::NotLoaded,
                                   entry.expression,
                                   {},
                                   "the library did not load again: " + error,
                                   {}});
      }
    }
  } while (result.outcomes.size() < entries.size());
  return result;
}
