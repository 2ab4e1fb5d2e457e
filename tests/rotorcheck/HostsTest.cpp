// rotorcheck calling as the hosts of its table call: each fixture's answers
// under each host, as a plain host with that host's control gives them
// (each host in its own calling process, its control set before the library
// loads), and what --hosts makes of the differences.
#include "RotorFixture.h"
#include "RunRotorcheck.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path fixtureLibrary(const wchar_t *name) {
  return fs::path(FixtureDirectory(name)) / L"rotor.dll";
}

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

std::string readFile(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One call of a fixture and what the window shows for it under each host,
// as a case file writes it. The same on 32-bit x86, where the operations run
// on the x87 and a result that overflows only as the caller stores it faults
// there under the traps, and on x64.
struct HostAnswers {
  const wchar_t *fixture;
  const char *call;
  const char *delphi, *msvc, *mingw;
};

const HostAnswers HostAnswersTable[] = {
    // Under the caller's traps: they fault where the host arms them.
    {L"host_traps", "Multiply 1 0", "error \"Floating point division by zero\"", "inf", "inf"},
    {L"host_traps", "Multiply 1e308 1e-10", "error \"Floating point overflow\"", "inf", "inf"},
    {L"host_traps", "Add -1 0", "error \"Invalid floating point operation\"", "nan", "nan"},
    {L"host_traps", "Multiply 6 3", "2", "2", "2"},
    // Its own traps masked, the caller's put back: alike everywhere.
    {L"host_own_traps", "Multiply 1 0", "inf", "inf", "inf"},
    {L"host_own_traps", "Multiply 1e308 1e-10", "inf", "inf", "inf"},
    {L"host_own_traps", "Add -1 0", "nan", "nan", "nan"},
    // On the x87: 1e16 + 1.5 rounds to an even number at 53 bits.
    {L"host_precision", "Add 1e16 1.5", "1.5", "2", "1.5"},
    {L"host_precision", "Multiply 1e16 1.5", "1.5", "1.5", "1.5"}, // its own precision
    // 53-bit precision left behind: broken where the host computes otherwise.
    {L"host_precision", "getAzimuth", "error \"x87 control word from 0372 to 0272\"", "90",
     "error \"x87 control word from 037F to 027F\""},
    // What its DllMain found: the host's control, set before the load.
    {L"host_startup", "Version", "\"Version: start-up x87 0372 MXCSR 1900 and numChar = 1\"",
     "\"Version: start-up x87 027F MXCSR 1F80 and numChar = 1\"",
     "\"Version: start-up x87 037F MXCSR 1F80 and numChar = 1\""},
};

// Each fixture's lines, each host's answer after "|".
std::string caseFileOf(const std::wstring &fixture) {
  std::string text;
  for (const HostAnswers &row : HostAnswersTable)
    if (row.fixture == fixture)
      text += std::string(row.call) + " => " + row.delphi + " | msvc => " + row.msvc +
              " | mingw => " + row.mingw + "\n";
  return text;
}

} // namespace

// One --hosts run a fixture: the case file judges each host's answers.
TEST(RotorcheckHosts, EachFixtureAnswersUnderEachHostAsAPlainHostWithItsControlDoes) {
  const TempFolder folder;
  const struct {
    const wchar_t *fixture;
    const char *differences; // of the calls, the window's start values' included
  } fixtures[] = {{L"host_traps", "3 answer differently"},
                  {L"host_own_traps", "0 answer differently"},
                  {L"host_precision", "2 answer differently"},
                  {L"host_startup", "1 answer differently"}};
  for (const auto &f : fixtures) {
    const fs::path cases = folder.path() / (std::wstring(f.fixture) + L".txt");
    std::ofstream(cases, std::ios::binary) << caseFileOf(f.fixture);
    const RotorcheckRun run = RunRotorcheck(
        {L"--hosts", L"--cases", cases.wstring(), fixtureLibrary(f.fixture).wstring()});
    const std::string fixture = fs::path(f.fixture).string();
    EXPECT_TRUE(contains(run.output, ", 0 failed\n")) << fixture << "\n" << run.output;
    EXPECT_FALSE(contains(run.output, "FAILED")) << fixture << "\n" << run.output;
    EXPECT_TRUE(
        contains(run.output, "each host in its own calling process: " + std::string(f.differences)))
        << fixture << "\n"
        << run.output;
  }
}

TEST(RotorcheckHosts, ADifferenceIsListedSideBySideWithItsFixAndFailsTheRun) {
  const TempFolder folder;
  const fs::path cases = folder.path() / L"cases.txt";
  std::ofstream(cases, std::ios::binary) << "Multiply 1 0 => error \"division by zero\"\n"
                                            "Add -1 0 => nan | delphi => error \"Invalid\"\n";
  const fs::path junit = folder.path() / L"hosts.xml";
  const RotorcheckRun run =
      RunRotorcheck({L"--hosts", L"--junit", junit.wstring(), L"--cases", cases.wstring(),
                     fixtureLibrary(L"host_traps").wstring()});
  EXPECT_EQ(run.exitStatus, 1);
  const std::string file = cases.string();
  for (const std::string &part : {
           std::string("\nHosts: 8 calls under delphi, msvc and mingw, each host in its own "
                       "calling process: 2 answer differently, 6 the same under every host\n"
                       "  Multiply(1, 0): delphi: FAULT: Floating point division by zero; msvc, "
                       "mingw: INF\n"
                       "    faults under delphi only: fix: mask the floating-point traps inside "
                       "the entry and put the caller's control back before it returns, or test "
                       "the divisor before dividing\n"
                       "    ") +
               file +
               ":1: FAILED under msvc and mingw: expected error \"division by zero\"\n"
               "  AddDouble(-1, 0): delphi: FAULT: Invalid floating point operation; msvc, "
               "mingw: NAN\n",
           "    accepted: " + file + ":2 expects each host's answer\n",
           std::string("Result: 1 call answers differently by host; 1 case fails by host (exit "
                       "status 1)"),
       })
    EXPECT_TRUE(contains(run.output, part)) << part << "\nin\n" << run.output;
  EXPECT_TRUE(contains(run.output, "\nCases: 2 cases, 0 failed\n")) << "judged under delphi";

  const std::string xml = readFile(junit);
  EXPECT_TRUE(contains(xml, "<property name=\"host\" value=\"delphi\"/>")) << xml;
  EXPECT_TRUE(contains(xml, "name=\"hosts: Multiply(1, 0)\">\n      <failure type=\"hosts\" "))
      << xml;
  EXPECT_TRUE(contains(xml, "name=\"" + file +
                                ":1: Multiply 1 0 under every host\">\n"
                                "      <failure type=\"answer\" "))
      << xml;
}

// The sample library and the libraries whose own frames handle what they
// meet (built by GCC and as Microsoft's compiler builds them) answer alike
// in every host; the sample's clock-driven getAzimuth answers
// otherwise from one call to the next, which is no difference of hosts.
// The Pascal library's Multiply answers its handler's -2 only where its
// division by zero traps: under a host that masks the traps it goes on
// with infinity, as a plain host with that control shows.
TEST(RotorcheckHosts, LibrariesThatHandleTheirOwnFaultsAnswerAlikeUnderEveryHost) {
  const struct {
    const wchar_t *fixture;
    const char *says;
  } fixtures[] = {
      {L"..\\sample", "0 answer differently, 5 the same under every host, 1 from call to call\n"
                      "  getAzimuth(): answers otherwise from one call to the next under the same "
                      "host (delphi: "},
      {L"sound_handlers", "0 answer differently, 6 the same under every host\n"},
      {L"msvc_handlers", "0 answer differently, 6 the same under every host\n"},
      {L"pas_handlers", "1 answer differently, 5 the same under every host\n"
                        "  Multiply(123.456, 456.789): delphi: -2; msvc, mingw: INF\n"},
  };
  for (const auto &f : fixtures) {
    const RotorcheckRun run = RunRotorcheck({L"--hosts", fixtureLibrary(f.fixture).wstring()});
    EXPECT_TRUE(
        contains(run.output, std::string("each host in its own calling process: ") + f.says))
        << fs::path(f.fixture).string() << "\n"
        << run.output;
  }
}

// Under another host the report says so, and every report names it; under
// the default host the text is what it was before hosts were chosen.
TEST(RotorcheckHosts, TheHostIsNamedInEveryReportAndTheDefaultChangesNoText) {
  const std::wstring library = fixtureLibrary(L"host_startup").wstring();
  const TempFolder folder;
  const fs::path junit = folder.path() / L"msvc.xml";
  const RotorcheckRun json =
      RunRotorcheck({L"--host", L"msvc", L"--json", L"--junit", junit.wstring(), library});
  EXPECT_EQ(json.exitStatus, 0) << json.output;
  EXPECT_TRUE(contains(json.output, "\"message box\":\"Version: start-up x87 027F MXCSR 1F80 and "
                                    "numChar = 1\"}},\"host\":\"msvc\",\"ok\":true}"))
      << json.output;
  EXPECT_TRUE(contains(json.output, "\"calls\":\"made\",\"host\":\"msvc\","));
  EXPECT_TRUE(contains(readFile(junit), "<property name=\"host\" value=\"msvc\"/>"));

  const RotorcheckRun text = RunRotorcheck({L"--host", L"mingw", library});
  EXPECT_TRUE(contains(text.output,
                       "\nCalls: made under the mingw host's floating-point control (x87 control "
                       "word 037F, MXCSR 1F80: every trap masked, the x87 at 64-bit precision, set "
                       "before the library was loaded), through TessarinTest's own wrappers, with "
                       "the window's values:\n"))
      << text.output;

  const RotorcheckRun byDefault = RunRotorcheck({library});
  const RotorcheckRun delphi = RunRotorcheck({L"--host", L"delphi", library});
  EXPECT_EQ(delphi.output, byDefault.output);
  EXPECT_TRUE(contains(byDefault.output, "\nCalls: made through TessarinTest's own wrappers"));
}
