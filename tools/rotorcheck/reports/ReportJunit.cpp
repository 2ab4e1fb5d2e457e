// The report as JUnit XML, which CI systems show as test results: one test
// suite per run, a test case for whether the program can load the library
// (the file, its architecture, the DLLs it needs at start, Windows' own
// verdict), one per entry (its export and its call) and, for a library that
// delay-loads DLLs, one for those, each failure with its fix.
#include "pe/Machine.h"
#include "reports/JsonText.h"
#include "reports/Report.h"

namespace {

// Text for an attribute or element: markup characters escaped, characters
// XML 1.0 forbids and bytes that are not UTF-8 replaced by U+FFFD. A line
// break stays one in an element; an attribute would turn it into a space.
std::string xml(std::string_view utf8, bool attribute = true) {
  return EscapedUtf8(utf8, "\xEF\xBF\xBD", [attribute](unsigned char c, std::string &out) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\n':
      out += attribute ? "&#10;" : "\n";
      break;
    case '\t':
    case '\r':
      out += "&#" + std::to_string(c) + ";";
      break;
    default:
      out += c < 0x20 ? std::string("\xEF\xBF\xBD") : std::string(1, static_cast<char>(c));
    }
  });
}

struct Failure {
  std::string type;
  std::string message; // one line
  std::string details; // every finding, with its fix
};

struct TestCase {
  std::string name;
  std::vector<Failure> failures; // folded into one failure element
  std::string output;
};

void addFailure(TestCase &test, std::string type, std::string message, std::string details) {
  test.failures.push_back({std::move(type), std::move(message), std::move(details)});
}

TestCase loadCase(const CheckReport &report) {
  TestCase test{report.fileName + " loads", {}, {}};
  if (report.problem != FileProblem::None) {
    addFailure(test, "file", report.problemMessage, report.problemMessage);
    return test;
  }
  test.output = ArchitectureSentence(report);
  if (!report.outputOutsideCalls.Empty())
    test.output +=
        "\n" + RenderLibraryOutput(OutputOutsideCallsHeading, report.outputOutsideCalls, "");
  for (const DependencyFinding &finding : report.dependencies.findings)
    if (!finding.delayLoaded)
      addFailure(test, "dependency", DescribeFinding(finding),
                 DescribeFinding(finding) + "\nfix: " + finding.fix);
  for (const HostFinding &finding : report.hostFindings)
    addFailure(test, std::string(TraitsOf(finding.kind).key), finding.message,
               finding.message + "\nfix: " + finding.fix);
  if (report.calls == CallsState::ArchitectureMismatch)
    addFailure(test, "architecture", ArchitectureSentence(report), report.callsNote);
  else if (report.calls == CallsState::LoadFailed)
    addFailure(test, "load", report.callsNote, report.callsNote);
  return test;
}

// The library loads without its delay-loaded DLLs; the call that first
// needs one of them would fail.
TestCase delayLoadCase(const CheckReport &report) {
  TestCase test{report.fileName + " delay-loaded DLLs", {}, {}};
  for (const DependencyFinding &finding : report.dependencies.findings)
    if (finding.delayLoaded)
      addFailure(test, "delay-loaded dependency", DescribeFinding(finding),
                 DescribeFinding(finding) + "\nfix: " + finding.fix);
  return test;
}

TestCase entryCase(const EntryRow &row) {
  TestCase test{std::string(row.verdict.entry.name), {}, RenderRow(row)};
  if (row.verdict.status != ExportStatus::Exact)
    addFailure(test, "export", std::string(DescribeStatus(row.verdict.status)), test.output);
  if (CallFailed(row.call))
    addFailure(test, "call",
               row.call.expression + ": " + std::string(TraitsOf(row.call.kind).label) + ": " +
                   row.call.message,
               test.output);
  return test;
}

std::string testCase(const std::string &suite, const TestCase &test) {
  std::string out =
      "    <testcase classname=\"" + xml(suite) + "\" name=\"" + xml(test.name) + "\"";
  if (test.failures.empty() && test.output.empty())
    return out + "/>\n";
  out += ">\n";
  if (!test.failures.empty()) {
    std::string details;
    for (const Failure &failure : test.failures)
      details += (details.empty() ? "" : "\n") + failure.details;
    out += "      <failure type=\"" + xml(test.failures.front().type) + "\" message=\"" +
           xml(test.failures.front().message) + "\">" + xml(details, false) + "</failure>\n";
  }
  if (!test.output.empty())
    out += "      <system-out>" + xml(test.output, false) + "</system-out>\n";
  return out + "    </testcase>\n";
}

std::string counts(std::size_t tests, std::size_t failures) {
  return " tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
         "\" errors=\"0\" skipped=\"0\"";
}

} // namespace

std::string RenderJunit(const CheckReport &report) {
  std::vector<TestCase> tests{loadCase(report)};
  for (const EntryRow &row : report.rows)
    tests.push_back(entryCase(row));
  if (report.dependencies.delayLoads || DelayLoadingFails(report))
    tests.push_back(delayLoadCase(report));
  for (const AddedCase &added : report.added.testCases) {
    tests.push_back({added.name, {}, added.output});
    if (!added.failureType.empty())
      addFailure(tests.back(), added.failureType, added.failure, added.details);
  }
  std::size_t failures = 0;
  for (const TestCase &test : tests)
    failures += test.failures.empty() ? 0 : 1;

  const std::string suite = "rotorcheck." + report.fileName;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<testsuites name=\"rotorcheck\"" + counts(tests.size(), failures) + ">\n";
  out += "  <testsuite name=\"" + xml(suite) + "\"" + counts(tests.size(), failures) + ">\n";
  out += "    <properties>\n";
  const auto property = [&](const char *name, const std::string &value) {
    out += "      <property name=\"" + std::string(name) + "\" value=\"" + xml(value) + "\"/>\n";
  };
  property("file", report.file.empty() ? report.fileName : report.file);
  property("found", report.foundHow);
  property("host", report.host); // every call's, but for those that name theirs
  property("exit_status", std::to_string(ExitStatus(report)));
  out += "    </properties>\n";
  for (const TestCase &test : tests)
    out += testCase(suite, test);
  out += "    <system-out>" + xml(RenderText(report), false) + "</system-out>\n";
  return out + "  </testsuite>\n</testsuites>\n";
}
