#include "child/ParentEnd.h"

#include "WinText.h"
#include "child/ChildEnd.h"
#include "child/ChildProcess.h"
#include "child/ChildRecord.h"
#include "child/EntryCalls.h"
#include "child/ProcessEnd.h"

#include <memory>

namespace {

// A process start, not the library's code: generous, since the first start
// on a loaded machine (the emulated 32-bit one) was seen to take half a minute.
constexpr DWORD StartLimitMs = 120000;

std::vector<std::wstring> childArguments(const std::wstring &path, const ChildCallArguments &calls,
                                         std::size_t first) {
  std::vector<std::wstring> arguments{CallChildSwitch, ChildProcess::PipeArgument,
                                      ChildProcess::GoArgument, path};
  for (std::wstring &argument : calls(first))
    arguments.push_back(std::move(argument));
  return arguments;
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
std::string loadInChild(ChildProcess &child, unsigned timeoutSeconds, CallsInChildren &result) {
  const std::optional<std::string> loaded =
      child.NextLine(timeoutSeconds * 1000, result.outputOutsideCalls);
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
                        LibraryOutput &written) {
  const std::optional<std::string> line = child.NextLine(timeoutSeconds * 1000, written);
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
CallOutcome nextOutcome(ChildProcess &child, const ChildCall &call, unsigned timeoutSeconds) {
  LibraryOutput written;
  CallOutcome outcome = readOutcome(child, call, timeoutSeconds, written);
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

// Calls the entries not called yet, until one takes the child down; then
// waits for the child to end, unloading the library, which may write more.
void callInChild(ChildProcess &child, const std::vector<ChildCall> &entries,
                 unsigned timeoutSeconds, CallsInChildren &result) {
  while (result.outcomes.size() < entries.size()) {
    result.outcomes.push_back(nextOutcome(child, entries[result.outcomes.size()], timeoutSeconds));
    if (lastOfTheChild(result.outcomes.back()))
      return;
  }
  child.AwaitEnd(timeoutSeconds * 1000, result.outputOutsideCalls);
}

} // namespace

CallsInChildren CallEntriesInChildren(const std::wstring &path,
                                      const std::vector<RotorEntry> &entries,
                                      unsigned timeoutSeconds) {
  std::vector<ChildCall> calls;
  for (const RotorEntry &entry : entries)
    calls.push_back({std::string(entry.name), CallExpression(entry)});
  const auto names = [&entries](std::size_t first) {
    std::vector<std::wstring> arguments;
    for (std::size_t i = first; i < entries.size(); ++i)
      arguments.push_back(FromUtf8(entries[i].name));
    return arguments;
  };
  return RunCallsInChildren(path, calls, names, timeoutSeconds);
}

CallsInChildren RunCallsInChildren(const std::wstring &path, const std::vector<ChildCall> &entries,
                                   const ChildCallArguments &arguments, unsigned timeoutSeconds) {
  CallsInChildren result;
  do {
    std::string error;
    const std::unique_ptr<ChildProcess> child = readyChild(
        childArguments(path, arguments, result.outcomes.size()), error, result.outputOutsideCalls);
    if (child != nullptr)
      error = loadInChild(*child, timeoutSeconds, result);
    if (error.empty()) {
      callInChild(*child, entries, timeoutSeconds, result);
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
