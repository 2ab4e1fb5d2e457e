// The report as people read it: one row per entry, with the fix and the
// call's result on the lines below it.
#include "reports/Report.h"

#include <algorithm>

namespace {

// Width of the left column. Names and labels are padded to it and indent() starts follow-up lines
// at the same place, so changing it moves both together.
constexpr std::size_t NameColumn = 19;

std::string indent() {
  return std::string(NameColumn, ' ');
}

// The separator depends on whether text is still empty, not on the item's position: "a", "b" give
// "a, b", while a leading empty item adds neither text nor separator.
std::string joined(const std::vector<std::string> &items, const char *separator) {
  std::string text;
  for (const std::string &item : items)
    text += (text.empty() ? "" : separator) + item;
  return text;
}

// A quoted value reads as control shows "text", an unquoted one as control is text; several are
// separated by commas on one line.
std::string shownText(const std::vector<ShownValue> &shown) {
  std::vector<std::string> parts;
  for (const ShownValue &value : shown)
    parts.push_back(value.control +
                    (value.quoted ? " shows \"" + value.text + "\"" : " is " + value.text));
  return joined(parts, ", ");
}

// An empty result means there is nothing to say about the call, and row() then leaves the line
// out. A call that returned is described by its shown values and its message is not used; for
// other kinds the message decides whether there is a line.
std::string callLine(const CallOutcome &call) {
  if (call.kind == CallOutcome::Kind::Returned)
    return "call " + call.expression + ": " + shownText(call.shown);
  if (call.message.empty())
    return "";
  const std::string label(TraitsOf(call.kind).label);
  if (call.expression.empty())
    return "call: " + label + ": " + call.message;
  return "call " + call.expression + ": " + label + ": " + call.message;
}

std::string byteCount(std::uint64_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string row(const EntryRow &entry) {
  const EntryVerdict &verdict = entry.verdict;
  std::string name(verdict.entry.name);
  // A 5-character name gets 14 spaces and so fills 19 columns. The min() caps the length at 18, so
  // a longer name still gets one space and the unsigned subtraction cannot wrap.
  std::string text = name + std::string(NameColumn - std::min(NameColumn - 1, name.size()), ' ');
  text += std::string(DescribeStatus(verdict.status));
  if (!verdict.exportedAs.empty())
    text += ": " + joined(verdict.exportedAs, ", ");
  text += "\n";
  if (!verdict.fix.empty())
    text += indent() + "fix: " + verdict.fix + "\n";
  if (const std::string call = callLine(entry.call); !call.empty())
    text += indent() + call + "\n";
  // Separate from the export's fix above: an entry can carry both, and this one is printed even
  // when callLine() returned nothing.
  if (!entry.call.fix.empty())
    text += indent() + "fix: " + entry.call.fix + "\n";
  return text + RenderLibraryOutput("output", entry.call.output, indent());
}

// One row per DLL problem, the warnings (delay-loaded DLLs) marked as such;
// nothing for a library that imports nothing.
std::string dependencyRows(const DependencyCheck &check) {
  if (check.needed.empty())
    return "";
  // The blank line that ends this section is part of the returned text, so a section that returns
  // nothing leaves no gap in the report.
  if (check.findings.empty())
    return "Dependencies: all found (" + joined(check.needed, ", ") + ")\n\n";
  std::string text;
  for (const DependencyFinding &finding : check.findings) {
    // "Delay-loaded" is padded by 7 spaces and "Dependency" by 9. There is no min() here as in
    // row(), so a label has to stay shorter than NameColumn.
    const std::string label = finding.delayLoaded ? "Delay-loaded" : "Dependency";
    text += label + std::string(NameColumn - label.size(), ' ') + DescribeFinding(finding) + "\n";
    for (const std::vector<std::string> &chain : finding.alsoNeededBy)
      text += indent() + "also needed by " + DescribeChain(chain) + "\n";
    text += indent() + "fix: " + finding.fix + "\n";
  }
  return text + "\n";
}

// One row per thing the library did to its host, with its fix.
std::string hostRows(const std::vector<HostFinding> &findings) {
  std::string text;
  for (const HostFinding &finding : findings) {
    // This label comes from the traits table and must also be shorter than NameColumn: the
    // subtraction is unsigned and has no lower limit here.
    const std::string label(TraitsOf(finding.kind).label);
    text += label + std::string(NameColumn - label.size(), ' ') + finding.message + "\n" +
            indent() + "fix: " + finding.fix + "\n";
  }
  return text.empty() ? text : text + "\n";
}

// The words for the Result line. The caller passes the status in, so the sentence and the exit
// status printed after it come from the same ExitStatus() result.
std::string summary(const CheckReport &report, int status) {
  if (report.problem != FileProblem::None)
    return joined(report.runFailures, "; ") + (report.runFailures.empty() ? "" : "; ") +
           "nothing checked";
  const auto count = [&](auto &&predicate) {
    return std::count_if(report.rows.begin(), report.rows.end(), predicate);
  };
  const auto toFix =
      count([](const EntryRow &r) { return r.verdict.status != ExportStatus::Exact; });
  const auto failed = count([](const EntryRow &r) { return CallFailed(r.call); });
  // That every call returned is claimed only if calls were made; otherwise the sentence speaks of
  // the exports alone.
  if (status == 0)
    return std::string("all six entries are exported exactly") +
           (report.calls == CallsState::Made ? " and every call returned" : "");
  std::vector<std::string> parts;
  if (toFix > 0)
    parts.push_back(std::to_string(toFix) + " of 6 entries need a fix");
  if (failed > 0)
    parts.push_back(std::to_string(failed) + (failed == 1 ? " call" : " calls") + " failed");
  if (!report.added.summary.empty())
    parts.push_back(report.added.summary);
  // Findings of different kinds, or several of one kind, may share a summary; it is added once,
  // while hostRows() still lists each finding.
  for (const HostFinding &finding : report.hostFindings)
    if (const std::string said(TraitsOf(finding.kind).summary);
        std::find(parts.begin(), parts.end(), said) == parts.end())
      parts.push_back(said);
  if (const std::size_t dlls = report.dependencies.findings.size(); dlls > 0)
    parts.push_back(std::to_string(dlls) +
                    (dlls == 1 ? " dependency problem" : " dependency problems"));
  parts.insert(parts.end(), report.runFailures.begin(), report.runFailures.end());
  // A mismatch names the edition to use if there is one; without it, a mismatch reads the same as
  // a failed load.
  if (report.calls == CallsState::ArchitectureMismatch && !report.otherEdition.empty())
    parts.push_back("use " + report.otherEdition + " for " + report.fileName);
  else if (report.calls == CallsState::ArchitectureMismatch ||
           report.calls == CallsState::LoadFailed)
    parts.push_back("TessarinTest cannot load " + report.fileName);
  return joined(parts, "; ");
}

} // namespace

// "output (15 bytes): chatty: Version", or the first lines below it.
std::string RenderLibraryOutput(const std::string &heading, const LibraryOutput &output,
                                const std::string &margin) {
  if (output.Empty())
    return "";
  std::string text = margin + heading + " (" + byteCount(output.bytes);
  // Up to one line goes on the heading's own line. firstLines may be empty even though the output
  // is not, hence the check before reading its first element.
  if (output.lines <= 1)
    return text + "): " + (output.firstLines.empty() ? "" : output.firstLines[0]) + "\n";
  // Only a shortened output says so: with 20 of 52 lines kept, the heading gets ", its first 20
  // lines of 52" after the byte count.
  if (output.lines > output.firstLines.size())
    text += ", its first " + std::to_string(output.firstLines.size()) + " lines of " +
            std::to_string(output.lines);
  text += "):\n";
  for (const std::string &line : output.firstLines)
    text += margin + "  " + line + "\n";
  return text;
}

// A file problem replaces all sections with its message, but the Result line is still written.
// RenderJunit() embeds this whole text as the suite's output.
std::string RenderText(const CheckReport &report) {
  std::string text = "rotorcheck: " + (report.file.empty() ? report.fileName : report.file);
  if (!report.foundHow.empty())
    text += " (" + report.foundHow + ")";
  text += "\n";
  const int status = ExitStatus(report);
  if (report.problem != FileProblem::None) {
    text += report.problemMessage + "\n";
  } else {
    text += ArchitectureSentence(report) + ".\n";
    for (const std::string &note : report.notes)
      text += "Note: " + note + "\n";
    text += RenderLibraryOutput(OutputOutsideCallsHeading, report.outputOutsideCalls, "");
    text += "\n";
    if (report.dependencies.made)
      text += dependencyRows(report.dependencies);
    text += hostRows(report.hostFindings);
    for (const EntryRow &entry : report.rows)
      text += row(entry);
    text += "\nCalls: " + report.callsNote + "\n";
    text += report.added.text;
  }
  return text + "Result: " + summary(report, status) + " (exit status " + std::to_string(status) +
         ")\n";
}

// Gives the JUnit report the same row: entryCase() uses it as the test's output and as the details
// of its failures, so a change to row() shows in both reports.
std::string RenderRow(const EntryRow &entry) {
  return row(entry);
}
