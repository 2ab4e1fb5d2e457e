/*
 * Runs the requested answer checks on a library that RunCheck has already examined, and adds their
 * sections to its report. planFor lays all calls out in one list, CheckAnswers has them made in a
 * single run, and the helpers then pick their answers out by position. The judged cases and sweep
 * come first, then the recording, the comparison with the older build, and the comparison of
 * hosts. A reason for not calling travels through all of them as notMade, where an empty string
 * means that the answers exist.
 */
#include "answers/AnswerChecks.h"

#include "RotorCheck.h"
#include "WinText.h"
#include "answers/AnswersReport.h"
#include "answers/BuildComparison.h"
#include "answers/CaseRun.h"
#include "answers/HostComparison.h"
#include "answers/RecordedCases.h"
#include "child/EntryCalls.h"
#include "pe/Machine.h"
#include "pe/PeExports.h"

#include <filesystem>
#include <fstream>

namespace {

// The window's first click on each button: what a recording and a
// comparison begin with.
std::vector<CaseCall> startCalls() {
  return StartCalls({RotorEntries.begin(), RotorEntries.end()});
}

// All calls of one run: the start values, the cases, the sweep's (each
// twice in a row) as asked, and where each part begins.
struct Plan {
  std::vector<CaseCall> start, edge;
  std::vector<CaseCall> calls;
  std::size_t casesAt = 0, sweepAt = 0;
};

// Builds the list in three parts: start values, cases, sweep. With 6 start calls, 2 cases and 3
// edge calls, casesAt is 6, sweepAt is 8 and the list holds 14 calls. Answers are found again by
// these offsets, so the parts must keep this order.
Plan planFor(const AnswerOptions &options) {
  Plan plan;
  // The start values serve only these three options; with cases or a sweep alone, casesAt is 0.
  if (options.record || options.compare || options.hosts)
    plan.start = startCalls();
  if (options.sweep)
    plan.edge = EdgeCalls();
  plan.calls = plan.start;
  plan.casesAt = plan.calls.size();
  for (const Case &checked : options.cases)
    plan.calls.push_back(checked.call);
  plan.sweepAt = plan.calls.size();
  // The two calls of a pair stay adjacent, because judgeSweep and comparedAnswers both count in
  // steps of two.
  for (const CaseCall &call : plan.edge)
    plan.calls.insert(plan.calls.end(), {call, call});
  return plan;
}

// The same calls, the sweep's once, for the older build.
std::vector<CaseCall> comparedCalls(const Plan &plan) {
  std::vector<CaseCall> calls(plan.calls.begin(), plan.calls.begin() + plan.sweepAt);
  calls.insert(calls.end(), plan.edge.begin(), plan.edge.end());
  return calls;
}

// Picks the answers that belong to comparedCalls, in the same order: everything before sweepAt,
// then the first of each sweep pair, such as 8, 10 and 12 when sweepAt is 8. The two functions
// must change together. It needs the answers of a full run, since it takes sweepAt of them
// unchecked.
std::vector<CaseAnswer> comparedAnswers(const Plan &plan, const std::vector<CaseAnswer> &all) {
  std::vector<CaseAnswer> answers(all.begin(), all.begin() + plan.sweepAt);
  for (std::size_t i = plan.sweepAt; i < all.size(); i += 2)
    answers.push_back(all[i]);
  return answers;
}

// Edge call i has its answers at sweepAt + 2i and the place after: with sweepAt 8, the third call
// (i = 2) uses 12 and 13.
std::vector<SweepResult> judgeSweep(const Plan &plan, const std::vector<CaseAnswer> &all) {
  std::vector<SweepResult> results;
  for (std::size_t i = 0; i < plan.edge.size(); ++i)
    results.push_back(
        JudgeSweepCall(plan.edge[i], all[plan.sweepAt + 2 * i], all[plan.sweepAt + 2 * i + 1]));
  return results;
}

// Why the check made no calls, from its note ("not made: ..."), or "".
std::string whyNotCalled(const CheckReport &report) {
  if (report.calls == CallsState::Made)
    return "";
  // The prefix is removed because the reports put their own words before the reason. A note
  // without it is passed on whole.
  const std::string prefix = "not made: ";
  return report.callsNote.starts_with(prefix) ? report.callsNote.substr(prefix.size())
                                              : report.callsNote;
}

AnswersReport answersReport(const AnswerOptions &options, const Plan &plan,
                            const std::vector<CaseAnswer> &all, const std::string &notMade) {
  AnswersReport answers;
  answers.host = options.host->name;
  answers.swept = options.sweep;
  answers.notMade = notMade;
  std::vector<CaseAnswer> caseAnswers;
  for (std::size_t i = 0; i < options.cases.size(); ++i) {
    if (notMade.empty()) {
      caseAnswers.push_back(all[plan.casesAt + i]);
    } else {
      // With no calls made there is nothing in all to index, so each case gets an answer carrying
      // the reason and is still listed in the report.
      CaseAnswer never;
      never.outcome.message = notMade;
      caseAnswers.push_back(never);
    }
  }
  answers.cases = JudgeCases(options.cases, caseAnswers, options.host->name);
  if (notMade.empty())
    answers.sweep = judgeSweep(plan, all);
  return answers;
}

bool writeFile(const std::wstring &path, const std::string &content) {
  // Binary mode keeps Windows from turning each \n into \r\n.
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  out << content;
  // Flushed before the state is read, so that a failure to write buffered text is noticed too. A
  // file that did not open also ends here as false.
  return static_cast<bool>(out.flush());
}

// Writes the start values and the sweep results; the answers of the given case files are not
// recorded. If the file cannot be written, the report gets no text and result carries the status
// and message instead.
void record(const std::wstring &file, const Plan &plan, const std::vector<CaseAnswer> &all,
            const std::vector<SweepResult> &sweep, CheckReport &report,
            AnswerChecksResult &result) {
  std::vector<RecordedCall> start;
  // The start calls open the plan, so their index is also the index of their answers.
  for (std::size_t i = 0; i < plan.start.size(); ++i)
    start.push_back({plan.start[i], all[i]});
  if (!writeFile(file, RecordCaseFile(report.file, start, sweep))) {
    result.leastStatus = 2;
    result.error = "rotorcheck: cannot write the recorded answers to " + ToUtf8(file) + "\n";
    return;
  }
  report.added.text += "\nRecorded: the answers of " + std::to_string(start.size() + sweep.size()) +
                       " calls to " + ToUtf8(file) + " (check them again with --cases " +
                       ToUtf8(file) + ")\n";
}

// Changes ASCII letters only, so the bytes of other UTF-8 characters pass through as they are.
std::string lowerCase(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Why the older build cannot be compared with this one, or "".
std::string comparable(const CheckReport &old, const std::string &newNotMade) {
  // The first obstacle found is the one reported. The file's own problem goes first, because the
  // machine and name tell nothing useful about a file that was not read.
  if (old.problem != FileProblem::None)
    return old.problemMessage;
  if (old.libraryMachine != old.programMachine)
    return old.file + ": " + ArchitectureSentence(old) + ": this rotorcheck compares " +
           DescribeMachine(old.programMachine) + " builds only";
  if (lowerCase(old.fileName) != "rotor.dll")
    return old.file + ": TessarinTest loads only a file named rotor.dll: put each build in a "
                      "folder of its own, named rotor.dll";
  if (!newNotMade.empty())
    return "the new build's entries were not called: " + newNotMade;
  return "";
}

void compare(const std::wstring &oldPath, const AnswerOptions &options, const Plan &plan,
             const std::vector<CaseAnswer> &all, const std::string &notMade, CheckReport &report,
             AnswerChecksResult &result) {
  // The older build goes through the same check with its calls turned off: this gives its path,
  // machine and any problem, while the calls to compare are made below.
  CheckOptions readOnly;
  readOnly.path = oldPath;
  readOnly.call = false;
  const CheckReport old = RunCheck(readOnly);
  BuildComparison comparison;
  comparison.before = old.file.empty() ? ToUtf8(oldPath) : old.file;
  comparison.host = options.host->name;
  comparison.problem = comparable(old, notMade);
  // Only an older build that could not be read raises the status here; a wrong architecture or
  // name is told in the comparison alone.
  if (old.problem != FileProblem::None)
    result.leastStatus = 2;
  if (comparison.problem.empty()) {
    // These calls and comparedAnswers line up index by index, which is how CompareAnswers pairs
    // them.
    const std::vector<CaseCall> calls = comparedCalls(plan);
    const CaseRun before =
        RunCases(FromUtf8(old.file), calls, options.timeoutSeconds, *options.host);
    if (!before.loadError.empty())
      comparison.problem = "the old build did not load: " + before.loadError;
    else
      comparison.calls = CompareAnswers(calls, before.answers, comparedAnswers(plan, all));
  }
  AddChecks(report.added, RenderComparison(comparison));
}

} // namespace

bool AnswersRequested(const AnswerOptions &options) {
  return !options.cases.empty() || options.sweep || options.record || options.compare ||
         options.hosts;
}

AnswerChecksResult CheckAnswers(const AnswerOptions &options, CheckReport &report) {
  AnswerChecksResult result;
  const Plan plan = planFor(options);
  std::string notMade = whyNotCalled(report);
  CaseRun run;
  if (notMade.empty()) {
    run = RunCases(FromUtf8(report.file), plan.calls, options.timeoutSeconds, *options.host);
    // A load failure becomes the same kind of reason as a call the check had ruled out, so
    // everything below tests notMade alone.
    notMade = run.loadError;
  }
  // Must come before the recording, which takes its sweep results from here.
  const AnswersReport answers = answersReport(options, plan, run.answers, notMade);
  AddChecks(report.added, RenderAnswers(answers));
  if (options.record) {
    if (notMade.empty()) {
      record(*options.record, plan, run.answers, answers.sweep, report, result);
    } else {
      result.leastStatus = 2;
      result.error = "rotorcheck: nothing recorded: " + notMade + "\n";
    }
  }
  if (options.compare)
    compare(*options.compare, options, plan, run.answers, notMade, report, result);
  // Skipped only for a wrong architecture or file name. A load failure under the chosen host is
  // passed on as notMade with no answers, and the other hosts are still asked for. The choice on
  // notMade also keeps comparedAnswers from reaching into an empty list.
  if (options.hosts && report.calls != CallsState::ArchitectureMismatch &&
      report.calls != CallsState::NotNamedRotor)
    AddChecks(report.added, CompareHosts(FromUtf8(report.file), comparedCalls(plan),
                                         {*options.host,
                                          notMade.empty() ? comparedAnswers(plan, run.answers)
                                                          : std::vector<CaseAnswer>{},
                                          notMade},
                                         options.cases, options.timeoutSeconds));
  return result;
}
