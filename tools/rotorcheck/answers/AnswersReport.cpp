/*
 * Turns answers into verdicts and renders them three ways at once: text, JSON members and test
 * cases, together with a summary and a failure flag. JudgeCases pairs cases with answers by
 * position. RenderAnswers then lets addCases and addSweep fill one AddedChecks, in that order,
 * since the second appends to what the first left. AddChecks joins such results, so that several
 * checks can share one report.
 */
#include "answers/AnswersReport.h"

#include "reports/JsonText.h"

#include <algorithm>
#include <map>

namespace {

constexpr const char *Margin = "    ";

std::string caseName(const Case &checked) {
  return checked.file + ":" + std::to_string(checked.line) + ": " + CallLine(checked.call);
}

// Just 1 takes the singular: "1 case", but "0 cases".
std::string plural(std::size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string caseRow(const CaseResult &result) {
  std::string row = "  " + caseName(result.checked) + (result.passed ? ": passed\n" : ": FAILED\n");
  if (!result.passed)
    row += std::string(Margin) + "expected " + result.expected + "\n" + Margin + "got      " +
           AnswerText(result.answer) + "\n";
  return row;
}

// The fields are name, failure type, failure, details and output. The three failure fields stay
// empty for a passed case, while the output is given either way.
AddedCase caseTest(const CaseResult &result) {
  AddedCase test{caseName(result.checked), "", "", "", caseRow(result)};
  if (!result.passed) {
    test.failureType = "answer";
    test.failure = "expected " + result.expected + ", got " + AnswerText(result.answer);
    test.details = test.output;
  }
  return test;
}

// Text goes through JsonString for quoting; the line number and the passed flag are written bare,
// as a JSON number and boolean.
std::string caseJson(const CaseResult &result, const std::string &host) {
  const Case &checked = result.checked;
  return "{\"file\":" + JsonString(checked.file) + ",\"line\":" + std::to_string(checked.line) +
         ",\"call\":" + JsonString(CallLine(checked.call)) +
         ",\"expression\":" + JsonString(CallText(checked.call)) + ",\"host\":" + JsonString(host) +
         ",\"expected\":" + JsonString(result.expected) +
         ",\"got\":" + JsonString(AnswerText(result.answer)) +
         ",\"passed\":" + (result.passed ? "true" : "false") + "}";
}

std::string findingRow(const SweepResult &result) {
  return "  " + CallText(result.call) + ": " + result.finding + "\n";
}

std::string findingJson(const SweepResult &result, const std::string &host) {
  return "{\"call\":" + JsonString(CallLine(result.call)) +
         ",\"expression\":" + JsonString(CallText(result.call)) + ",\"host\":" + JsonString(host) +
         ",\"first\":" + JsonString(AnswerText(result.first)) +
         ",\"second\":" + JsonString(AnswerText(result.second)) +
         ",\"finding\":" + JsonString(result.finding) + "}";
}

std::string joinedJson(const std::vector<std::string> &items) {
  std::string out = "[";
  // A length above 1 means that something already follows the bracket, so the first item gets no
  // comma: a and b give [a,b], and no items give [].
  for (const std::string &item : items)
    out += (out.size() > 1 ? "," : "") + item;
  return out + "]";
}

void addCases(const AnswersReport &report, AddedChecks &added) {
  if (report.cases.empty())
    return;
  const auto failed = static_cast<std::size_t>(std::count_if(
      report.cases.begin(), report.cases.end(), [](const CaseResult &r) { return !r.passed; }));
  added.text += "\nCases: " + plural(report.cases.size(), "case", "cases") + ", " +
                std::to_string(failed) + " failed" +
                (report.notMade.empty() ? "" : " (not made: " + report.notMade + ")") + "\n";
  std::vector<std::string> json;
  for (const CaseResult &result : report.cases) {
    // When no call was made, the heading has already given the reason, so the text leaves out the
    // rows that would repeat it. The test cases and the JSON still list every case.
    if (!result.passed && report.notMade.empty())
      added.text += caseRow(result);
    added.testCases.push_back(caseTest(result));
    json.push_back(caseJson(result, report.host));
  }
  // Assigned, not appended, so addCases has to be the first to write to added.
  added.jsonMembers = "\"cases\":" + joinedJson(json);
  if (failed > 0) {
    added.fails = true;
    added.summary =
        std::to_string(failed) + " of " + plural(report.cases.size(), "case", "cases") + " failed";
  }
}

void addSweep(const AnswersReport &report, AddedChecks &added) {
  if (!report.swept)
    return;
  std::vector<std::string> json;
  // Being a map, it brings repeated calls of one entry together and yields the test cases sorted
  // by entry name.
  std::map<std::string, AddedCase> perEntry; // one test case per entry swept
  std::size_t findings = 0;
  std::string rows;
  for (const SweepResult &result : report.sweep) {
    // Creates the test on the entry's first call, before the finding is looked at, so an entry
    // without findings still appears as a test case with no failure.
    AddedCase &test = perEntry[result.call.entry];
    test.name = "edge sweep: " + result.call.entry;
    if (result.finding.empty())
      continue;
    ++findings;
    rows += findingRow(result);
    json.push_back(findingJson(result, report.host));
    test.failureType = "sweep";
    // The failure keeps only the entry's first finding; the details collect all of them.
    if (test.failure.empty())
      test.failure = CallText(result.call) + ": " + result.finding;
    test.details += findingRow(result);
    test.output = test.details;
  }
  if (!report.notMade.empty()) {
    added.text += "\nEdge sweep: not made: " + report.notMade + "\n";
    // No sweep result exists in this case, so this is the only test case of the sweep. Counting it
    // as a finding makes the report fail, although the JSON list of findings stays empty.
    perEntry["all"] = {"edge sweep", "sweep", "not made: " + report.notMade, report.notMade, ""};
    ++findings;
  } else {
    added.text += "\nEdge sweep: " + plural(report.sweep.size(), "call", "calls") +
                  ", each made twice: " + plural(findings, "finding", "findings") + "\n" + rows;
  }
  for (auto &[entry, test] : perEntry)
    added.testCases.push_back(std::move(test));
  // The comma is needed only when addCases wrote its member before this one.
  added.jsonMembers += std::string(added.jsonMembers.empty() ? "" : ",") +
                       "\"sweep\":{\"calls\":" + std::to_string(report.sweep.size()) +
                       ",\"made\":" + (report.notMade.empty() ? "true" : "false") +
                       ",\"findings\":" + joinedJson(json) + "}";
  if (findings > 0) {
    added.fails = true;
    const std::string found = "the edge sweep found " + plural(findings, "problem", "problems");
    added.summary += (added.summary.empty() ? "" : "; ") + found;
  }
}

} // namespace

// Expects answers[i] to belong to cases[i]. A case beyond the end of the answers counts as failed
// and gets a default answer: with 3 cases and 2 answers, the third fails. What is expected can
// depend on the host, so it is looked up for each case.
std::vector<CaseResult> JudgeCases(const std::vector<Case> &cases,
                                   const std::vector<CaseAnswer> &answers, std::string_view host) {
  std::vector<CaseResult> results;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const bool answered = i < answers.size();
    const Expectation &expected = ExpectationUnder(cases[i], host);
    CaseResult result{cases[i], answered ? answers[i] : CaseAnswer{}, false, expected.written};
    result.passed = answered && Meets(expected, answers[i]);
    results.push_back(std::move(result));
  }
  return results;
}

AddedChecks RenderAnswers(const AnswersReport &report) {
  AddedChecks added;
  addCases(report, added);
  addSweep(report, added);
  return added;
}

// The JSON members are kept without outer braces and joined by commas, the summaries by
// semicolons: "1 of 3 cases failed; the edge sweep found 2 problems". Empty parts add no
// separator. A failure already noted is never cleared.
void AddChecks(AddedChecks &to, AddedChecks more) {
  to.text += more.text;
  if (!more.jsonMembers.empty())
    to.jsonMembers += (to.jsonMembers.empty() ? "" : ",") + more.jsonMembers;
  for (AddedCase &test : more.testCases)
    to.testCases.push_back(std::move(test));
  if (!more.summary.empty())
    to.summary += (to.summary.empty() ? "" : "; ") + more.summary;
  to.fails = to.fails || more.fails;
}
