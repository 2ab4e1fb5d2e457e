// rotorcheck checking what fixture libraries answer: case files that pass
// and fail, a recording read back, the edge sweep and two builds compared.
#include "RotorFixture.h"
#include "RunRotorcheck.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each fixture has a folder of its own in which its library is called rotor.dll, so the tool's
// messages name rotor.dll whichever fixture is under test.
fs::path fixtureLibrary(const wchar_t *name) {
  return fs::path(FixtureDirectory(name)) / L"rotor.dll";
}

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

fs::path writeCases(const TempFolder &folder, const wchar_t *name, const std::string &text) {
  const fs::path file = folder.path() / name;
  // Binary mode keeps "\n" as one byte. The stream is a temporary that dies at the end of this
  // statement, which flushes and closes the file before the tool is started on it.
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// A file that cannot be opened reads as an empty string, so a missing report shows up as a failed
// contains() check in the caller. Binary mode hands line ends over unchanged.
std::string readFile(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Nine cases; the comment and the blank line do not count. 1e308 + 1e308 passes the largest
// double, about 1.797e308, hence the error. 0.1 * 3 gives 0.30000000000000004, the double next
// above 0.3, so that line needs its tolerance of 1ulp. -0 * 5 keeps the sign of the zero. A case
// added here also changes the count expected in the first test.
const char PassingCases[] = "# rc_exact answers as the sample library does\n"
                            "Add            1.5 2.25       => 3.75\n"
                            "Add            1e308 1e308    => error \"Floating point overflow\"\n"
                            "Multiply       -0 5           => -0\n"
                            "Multiply       0.1 3          => 0.3 ~ 1ulp\n"
                            "\n"
                            "getAzimuth                    => 271\n"
                            "Version                       => \"Version: check rotor 2.5 and "
                            "numChar = 25\"\n"
                            "ReturnTwoStrings              => \"String1: clockwise\" \"String2: "
                            "counter-clockwise\"\n"
                            "ANDER          on off         => off\n"
                            "ANDER          on on          => on\n";

TEST(RotorcheckAnswers, CaseFileOfRightAnswersPasses) {
  const TempFolder folder;
  const fs::path cases = writeCases(folder, L"cases.txt", PassingCases);
  const RotorcheckRun run =
      RunRotorcheck({L"--cases", cases.wstring(), fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "\nCases: 9 cases, 0 failed\n")) << run.output;
}

TEST(RotorcheckAnswers, EachFailingCaseIsListedWithItsLineWhatItExpectedAndWhatCame) {
  const TempFolder folder;
  const fs::path cases =
      writeCases(folder, L"wrong.txt",
                 "Add 1.5 2.25 => 3.75\n"
                 "Add 1.5 2.25 => 3.76\n"                         // a wrong answer
                 "Add 1e308 1e308 => error \"overflow\"\n"        // an error met
                 "Add 1 2 => error \"Floating point overflow\"\n" // an error not met
                 "Multiply 1e200 1e200 => 1e400\n"                // an error not expected
                 "ANDER off on => off\n");
  const fs::path junit = folder.path() / L"cases.xml";
  const RotorcheckRun run = RunRotorcheck({L"--junit", junit.wstring(), L"--cases", cases.wstring(),
                                           fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_EQ(run.exitStatus, 1);
  const std::string file = fs::path(cases).string();
  // The elements of a braced list in a range-for must share one type, so the last literal is
  // wrapped in std::string. The first element joins the summary to the first failure, which checks
  // that the list follows the count directly. The expected 1e400 is beyond the range of a double
  // and is echoed as written, while the arguments come back reformatted: 1e200 as 1E+200.
  for (const std::string &part : {
           "Cases: 6 cases, 3 failed\n"
           "  " +
               file +
               ":2: Add 1.5 2.25: FAILED\n"
               "    expected 3.76\n"
               "    got      3.75\n",
           "  " + file +
               ":4: Add 1 2: FAILED\n"
               "    expected error \"Floating point overflow\"\n"
               "    got      3\n",
           "  " + file +
               ":5: Multiply 1E+200 1E+200: FAILED\n"
               "    expected 1e400\n"
               "    got      error \"Floating point overflow\"\n",
           std::string("Result: 3 of 6 cases failed (exit status 1)"),
       })
    EXPECT_TRUE(contains(run.output, part)) << part << "\nin\n" << run.output;
  EXPECT_FALSE(contains(run.output, ":3: ")) << "the error met passes";

  const std::string xml = readFile(junit);
  EXPECT_TRUE(contains(xml, "tests=\"13\" failures=\"3\"")) << xml; // load, 6 entries, 6 cases
  EXPECT_TRUE(contains(xml, "name=\"" + file +
                                ":2: Add 1.5 2.25\">\n      <failure type=\"answer\" "
                                "message=\"expected 3.76, got 3.75\""))
      << xml;

  const RotorcheckRun json = RunRotorcheck(
      {L"--json", L"--cases", cases.wstring(), fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_TRUE(contains(json.output,
                       "\"line\":3,\"call\":\"Add 1E+308 1E+308\","
                       "\"expression\":\"AddDouble(1E+308, 1E+308)\",\"host\":\"delphi\","
                       "\"expected\":\"error \\\"overflow\\\"\","
                       "\"got\":\"error \\\"Floating point overflow\\\"\","
                       "\"passed\":true}"))
      << json.output;
}

TEST(RotorcheckAnswers, ALineItCannotReadEndsWithStatusTwoAndNoCall) {
  const TempFolder folder;
  // The readable file is named first, so the run also shows that a bad line in a later file stops
  // everything before the first file's cases are called.
  const fs::path good = writeCases(folder, L"good.txt", PassingCases);
  const fs::path bad = writeCases(folder, L"bad.txt", "Add 1 2 => 3\n\nAdd 1,5 2 => 3.5\n");
  const RotorcheckRun run = RunRotorcheck({L"--cases", good.wstring(), L"--cases", bad.wstring(),
                                           fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(contains(run.output, "rotorcheck: " + bad.string() +
                                       ":3: \"1,5\" is not a number: write numbers with \".\""))
      << run.output;
  EXPECT_FALSE(contains(run.output, "found exactly")) << "nothing was checked or called";

  // A case file that is not there ends like one that cannot be parsed: status 2, not the 1 of a
  // failed case.
  const RotorcheckRun missing = RunRotorcheck(
      {L"--cases", (folder.path() / L"none.txt").wstring(), fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_TRUE(contains(missing.output, "cannot read the case file")) << missing.output;

  // Cases need calls, so the two options together are refused with status 2 although the file
  // itself is readable.
  const RotorcheckRun noCall = RunRotorcheck(
      {L"--no-call", L"--cases", good.wstring(), fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_EQ(noCall.exitStatus, 2);
  EXPECT_TRUE(contains(noCall.output, "--no-call makes no calls")) << noCall.output;
}

TEST(RotorcheckAnswers, CasesAfterOneThatHangsOrEndsTheProcessRunInANewChild) {
  const TempFolder folder;
  // rc_unruly: Multiply and getAzimuth never return, Add ends the process.
  const fs::path cases = writeCases(folder, L"unruly.txt",
                                    "Version => \"Version: check rotor 2.5 and numChar = 25\"\n"
                                    "Multiply 1 2 => 2\n"
                                    "ANDER on on => on\n"
                                    "getAzimuth => 271\n"
                                    "ANDER on off => off\n"
                                    "Add 1 2 => 3\n"
                                    "ANDER off off => off\n");
  // Two of the calls hang and each waits out the limit, so two seconds keeps the test short. The
  // number comes back in the message checked below.
  const RotorcheckRun run = RunRotorcheck(
      {L"--timeout", L"2", L"--cases", cases.wstring(), fixtureLibrary(L"rc_unruly").wstring()});
  EXPECT_EQ(run.exitStatus, 1);
  const std::string file = cases.string();
  // Each bad call is followed by a good one. Seven cases less three failures leaves Version and
  // the three ANDER lines, and the ANDER lines can pass only if the run goes on after a hang or an
  // exit.
  EXPECT_TRUE(contains(run.output, "Cases: 7 cases, 3 failed\n")) << run.output;
  EXPECT_TRUE(contains(run.output, ":2: Multiply 1 2: FAILED\n    expected 2\n    got      DOES "
                                   "NOT RETURN: \"Multiply\" in rotor.dll had not returned after 2 "
                                   "seconds"))
      << run.output;
  EXPECT_TRUE(contains(run.output, ":4: getAzimuth: FAILED\n    expected 271\n    got      DOES "
                                   "NOT RETURN"))
      << run.output;
  EXPECT_TRUE(contains(run.output, ":6: Add 1 2: FAILED\n    expected 3\n    got      ENDS THE "
                                   "PROCESS: \"Add\" in rotor.dll ended the process with exit "
                                   "code 3"))
      << run.output;
}

TEST(RotorcheckAnswers, ARecordingReadBackPassesAndFailsOnAChangedAnswer) {
  const TempFolder folder;
  const fs::path recorded = folder.path() / L"recorded.txt";
  // The recording serves as an ordinary case file afterwards: first against the library it came
  // from, then against one with a changed answer.
  const RotorcheckRun record = RunRotorcheck(
      {L"--sweep", L"--record", recorded.wstring(), fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_EQ(record.exitStatus, 0) << record.output;
  const std::string text = readFile(recorded);
  EXPECT_TRUE(contains(text, "\nMultiply 123.456 456.789                 => 56393.342784\n"))
      << text;
  // An error is recorded as an expectation too: the largest double added to itself overflows, and
  // the read-back must meet the same error.
  EXPECT_TRUE(contains(text, "\nAdd 1.7976931348623157E+308 1.7976931348623157E+308 => error "
                             "\"Floating point overflow\"\n"))
      << text;

  const RotorcheckRun again =
      RunRotorcheck({L"--cases", recorded.wstring(), fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_EQ(again.exitStatus, 0) << again.output;
  // The number of cases is left open, so the sweep can grow without a change here.
  EXPECT_TRUE(contains(again.output, " cases, 0 failed\n")) << again.output;

  // A later build whose getAzimuth answers 272: its start-value case and its sweep case fail.
  const RotorcheckRun changed = RunRotorcheck(
      {L"--cases", recorded.wstring(), fixtureLibrary(L"rc_answers_changed").wstring()});
  EXPECT_EQ(changed.exitStatus, 1);
  EXPECT_TRUE(contains(changed.output, " cases, 2 failed\n")) << changed.output;
  EXPECT_TRUE(
      contains(changed.output, ": getAzimuth: FAILED\n    expected 271\n    got      272\n"))
      << changed.output;
}

TEST(RotorcheckAnswers, SweepNamesTheEdgeInputThatFaultsAndAnAnswerThatChanges) {
  const RotorcheckRun run = RunRotorcheck({L"--sweep", fixtureLibrary(L"rc_edge_fault").wstring()});
  EXPECT_EQ(run.exitStatus, 1);
  // Each call is made twice and the answers are compared, which is how a getAzimuth that counts up
  // is caught: 1, then 2, for the same empty argument list.
  EXPECT_TRUE(contains(run.output, "\n  getAzimuth(): answered 1 the first time and 2 the second: "
                                   "an answer must depend only on the arguments\n"))
      << run.output;
  // The check stops before the address, which need not be the same on another run. 5E-324 is the
  // smallest double above zero.
  EXPECT_TRUE(
      contains(run.output, "\n  Multiply(-0, 5E-324): error \"Access violation at address "))
      << run.output;
  // Ten edge doubles times the one that faults, and the counting azimuth.
  EXPECT_TRUE(contains(run.output, " calls, each made twice: 11 findings\n")) << run.output;
  EXPECT_TRUE(contains(run.output, "Result: the edge sweep found 11 problems (exit status 1)"))
      << run.output;

  // The counterpart: a library that answers steadily must give no findings, or the 11 above would
  // prove little.
  const RotorcheckRun exact = RunRotorcheck({L"--sweep", fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_EQ(exact.exitStatus, 0) << exact.output;
  EXPECT_TRUE(contains(exact.output, " calls, each made twice: 0 findings\n")) << exact.output;
}

TEST(RotorcheckAnswers, ComparisonListsTheOneAnswerThatDiffers) {
  const std::wstring before = fixtureLibrary(L"rc_exact").wstring();
  // The path after --compare is the old build and the last argument the new one, so 271 stands
  // under "old" and 272 under "new" in the table below.
  const RotorcheckRun run =
      RunRotorcheck({L"--compare", before, fixtureLibrary(L"rc_answers_changed").wstring()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(contains(run.output, "(old): 1 of 6 calls answer differently\n"
                                   "  call          old  new\n"
                                   "  getAzimuth()  271  272\n"))
      << run.output;

  // A library compared with itself gives status 0, so the 1 above comes from the changed answer
  // and not from comparing as such.
  const RotorcheckRun alike = RunRotorcheck({L"--compare", before, before});
  EXPECT_EQ(alike.exitStatus, 0) << alike.output;
  EXPECT_TRUE(contains(alike.output, "(old): 0 of 6 calls answer differently\n")) << alike.output;

  // The new folder holds no rotor.dll. A build that is not found gives status 2, kept apart from
  // the 1 for differing answers.
  const TempFolder folder;
  const RotorcheckRun missing =
      RunRotorcheck({L"--compare", (folder.path() / L"rotor.dll").wstring(), before});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_TRUE(contains(missing.output, "not compared: rotor.dll not found")) << missing.output;
}

TEST(RotorcheckAnswers, ComparisonNeedsBothBuildsOfTheToolsArchitecture) {
  const fs::path other = TT_OTHER_ARCH_ROTOR;
  // Without a library of the other architecture there is nothing to compare, so the test is
  // skipped and does not fail.
  if (!fs::exists(other))
    GTEST_SKIP() << "no rotor.dll of the other architecture at " << other;
  const RotorcheckRun run =
      RunRotorcheck({L"--compare", other.wstring(), fixtureLibrary(L"rc_exact").wstring()});
  // A build of the wrong architecture gives status 1, unlike the 2 for a file that is missing.
  EXPECT_EQ(run.exitStatus, 1);
  // Taken from the pointer size of this test program, which therefore has to be built for the same
  // architecture as the tool it runs.
  const std::string own = sizeof(void *) == 8 ? "64-bit" : "32-bit";
  EXPECT_TRUE(contains(run.output, "this rotorcheck compares " + own + " builds only"))
      << run.output;
}

} // namespace
