/*
 * Pairs the answers of two builds as text and renders where they differ. CompareAnswers builds the
 * pairs in call order; RenderComparison turns them into a text table, a JSON member and one test
 * case per call, or into a single failing test case when there is a reason why nothing was
 * compared. Any difference makes the report fail.
 */
#include "answers/BuildComparison.h"

#include "guard/floating/FloatingPointHosts.h"
#include "reports/JsonText.h"

#include <algorithm>

namespace {

// Longer answers are cut in the table; the JSON and JUnit reports keep them whole.
constexpr std::size_t ColumnLimit = 40;

// Cuts to 37 bytes plus three dots, so a text of 50 becomes exactly 40, then pads with spaces up
// to width. A width of 0 means no padding, as for the last column.
std::string cell(const std::string &text, std::size_t width) {
  std::string out = text.size() > ColumnLimit ? text.substr(0, ColumnLimit - 3) + "..." : text;
  if (out.size() < width)
    out.resize(width, ' ');
  return out;
}

bool differs(const ComparedCall &compared) {
  // Compares the shown text, so two answers that AnswerText writes alike count as equal. The full
  // text is used, not the cut cell, so a difference past the column limit still counts.
  return compared.before != compared.after;
}

std::string table(const std::vector<const ComparedCall *> &rows) {
  // The starting widths are the lengths of the headings "call" and "old". Each column grows to its
  // longest text but stops at ColumnLimit, where cell cuts, so the columns stay aligned.
  std::size_t callWidth = 4, oldWidth = 3;
  for (const ComparedCall *compared : rows) {
    callWidth = std::max(callWidth, std::min(CallText(compared->call).size(), ColumnLimit));
    oldWidth = std::max(oldWidth, std::min(compared->before.size(), ColumnLimit));
  }
  std::string text = "  " + cell("call", callWidth) + "  " + cell("old", oldWidth) + "  new\n";
  for (const ComparedCall *compared : rows)
    text += "  " + cell(CallText(compared->call), callWidth) + "  " +
            cell(compared->before, oldWidth) + "  " + cell(compared->after, 0) + "\n";
  return text;
}

std::string differenceJson(const ComparedCall &compared) {
  return "{\"call\":" + JsonString(CallLine(compared.call)) +
         ",\"expression\":" + JsonString(CallText(compared.call)) +
         ",\"old\":" + JsonString(compared.before) + ",\"new\":" + JsonString(compared.after) + "}";
}

} // namespace

std::vector<ComparedCall> CompareAnswers(const std::vector<CaseCall> &calls,
                                         const std::vector<CaseAnswer> &before,
                                         const std::vector<CaseAnswer> &after) {
  std::vector<ComparedCall> compared;
  // Stops at the shortest of the three lists: 5 calls with only 3 answers from one build give 3
  // pairs, and the rest are left out of the counts too.
  for (std::size_t i = 0; i < calls.size() && i < before.size() && i < after.size(); ++i)
    compared.push_back({calls[i], AnswerText(before[i]), AnswerText(after[i])});
  return compared;
}

AddedChecks RenderComparison(const BuildComparison &comparison) {
  AddedChecks added;
  // Opens the comparison object in both outcomes, so the JSON names the old build and the host
  // whether or not anything was compared.
  const std::string old =
      "\"old\":" + JsonString(comparison.before) + ",\"host\":" + JsonString(comparison.host);
  // Both builds are always called alike; only another host than the window's is named.
  const std::string under = comparison.host == DefaultFloatingPointHost.name
                                ? ""
                                : ", both called under the " + comparison.host + " host";
  if (!comparison.problem.empty()) {
    added.text =
        "\nCompared with " + comparison.before + ": not compared: " + comparison.problem + "\n";
    // Has the same members as a finished comparison, with zero calls and no differences, so a
    // reader of the JSON finds one shape in both cases.
    added.jsonMembers = "\"comparison\":{" + old +
                        ",\"problem\":" + JsonString(comparison.problem) +
                        ",\"calls\":0,\"differences\":[]}";
    added.testCases.push_back({"compare with " + comparison.before, "compare", comparison.problem,
                               comparison.problem, ""});
    added.summary = "not compared with " + comparison.before;
    added.fails = true;
    return added;
  }
  // Holds pointers into comparison.calls, which does not change while they are used, so no answers
  // are copied for the table.
  std::vector<const ComparedCall *> differing;
  std::string json;
  for (const ComparedCall &compared : comparison.calls) {
    // Both answers go into the output of every test case; the failure fields are filled only when
    // they differ.
    AddedCase test{"compare: " + CallText(compared.call), "", "", "",
                   "old: " + compared.before + "\nnew: " + compared.after};
    if (differs(compared)) {
      differing.push_back(&compared);
      json += (json.empty() ? "" : ",") + differenceJson(compared);
      test.failureType = "differs";
      test.failure =
          CallText(compared.call) + ": old " + compared.before + ", new " + compared.after;
      test.details = test.output;
    }
    added.testCases.push_back(std::move(test));
  }
  // Shared by the text and the summary so that both give the same figures, such as "2 of 14
  // calls".
  const std::string count = std::to_string(differing.size()) + " of " +
                            std::to_string(comparison.calls.size()) + " calls";
  // With no differences the table is left out, headings included, and the sentence alone reports
  // 0.
  added.text = "\nCompared with " + comparison.before + " (old)" + under + ": " + count +
               " answer differently\n" + (differing.empty() ? "" : table(differing));
  added.jsonMembers = "\"comparison\":{" + old +
                      ",\"problem\":null,\"calls\":" + std::to_string(comparison.calls.size()) +
                      ",\"differences\":[" + json + "]}";
  if (!differing.empty()) {
    added.fails = true;
    added.summary = count + " answer differently than in " + comparison.before;
  }
  return added;
}
