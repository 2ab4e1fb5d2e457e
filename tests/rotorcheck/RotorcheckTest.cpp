// rotorcheck.exe run on the fixture libraries, as their authors would run it.
#include "MsvcLibraries.h"
#include "RotorFixture.h"
#include "RunRotorcheck.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// The tool is built for the same architecture as these tests.
constexpr const char *ownBits = sizeof(void *) == 8 ? "64-bit" : "32-bit";
// Named only by the test that gives the tool a library it cannot load; a 64-bit build of these
// tests expects to read "32-bit" there.
constexpr const char *otherBits = sizeof(void *) == 8 ? "32-bit" : "64-bit";

// Each fixture has a folder of its own and the file in it is named rotor.dll, because the tool
// calls only a library of that name. The folder therefore tells fixtures apart, in these paths as
// in the tool's output.
fs::path fixtureLibrary(const wchar_t *name) {
  return fs::path(FixtureDirectory(name)) / L"rotor.dll";
}

// Doubles backslashes and nothing else, which is enough for a path: Windows allows no quotation
// mark in a file name. C:\a\rotor.dll becomes C:\\a\\rotor.dll, as the JSON report writes it.
std::string jsonEscaped(const std::string &path) {
  std::string escaped;
  for (char c : path)
    escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return escaped;
}

// An exact, case-sensitive search, so a difference in letter case or spacing in an expected text
// fails the test. An empty part is found in any text.
bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// The JSON of one entry begins like this.
std::string entryStatus(const char *entry, const char *wrapper, const char *status) {
  // The text stops after the status value and leaves the object open, so it matches whatever
  // fields follow. Entry is the exported name and wrapper the program's function for it; the two
  // differ for "Add", which is called through AddDouble.
  return std::string("{\"entry\":\"") + entry + "\",\"wrapper\":\"" + wrapper + "\",\"status\":\"" +
         status + "\"";
}

// What one --json run on a fixture must give. The texts are looked for separately anywhere in the
// whole output, so their order in a row proves nothing about their order in the report.
struct FixtureCase {
  const wchar_t *fixture;
  // Compared twice: with the status the process ends with and with the "exit_status" the JSON
  // reports.
  int exitStatus;
  std::vector<std::string> says;
  // Empty unless a row fills it. Its typical use is a window field that must stay unset because
  // its entry failed: rc_fault forbids lblGetAzimuth, since getAzimuth faults before it can give a
  // value.
  std::vector<std::string> neverSays = {};
};

// The numbers follow from the arguments: 123.456 * 456.789 = 56393.342784 and 123.456 + 456.789 =
// 580.245. A quotation mark inside a JSON string is escaped in the output, hence the \\\" in these
// literals. A null address has two digits a byte, so 8 zeros on 32-bit and 16 on 64-bit. The rows
// for calling conventions depend on the architecture: on 32-bit x86 a stdcall entry removes its
// own arguments, while x64 has one convention where the caller does, so broken_cdecl passes there
// with status 0.
const FixtureCase FixtureCases[] = {
    {L"rc_exact",
     0,
     {entryStatus("Version", "Version", "exact"), entryStatus("Multiply", "Multiply", "exact"),
      entryStatus("getAzimuth", "getAzimuth", "exact"), entryStatus("Add", "AddDouble", "exact"),
      entryStatus("ReturnTwoStrings", "ReturnTwoStrings", "exact"),
      entryStatus("ANDER", "ANDER", "exact"), "\"calls\":\"made\"",
      "\"message box\":\"Version: check rotor 2.5 and numChar = 25\"",
      "\"expression\":\"Multiply(123.456, 456.789)\",\"shows\":{\"ebResult\":\"56393.342784\"}",
      "\"shows\":{\"lblGetAzimuth\":\"271\"}",
      "\"expression\":\"AddDouble(123.456, 456.789)\",\"shows\":{\"ebResult\":\"580.245\"}",
      "{\"lblString1\":\"String1: clockwise\",\"lblString2\":\"String2: counter-clockwise\"}",
      "\"shows\":{\"ledResult\":\"on\"}", "\"architecture_matches\":true"},
     {"\"fix\":\""}},
    {L"rc_decorated",
     1,
     {entryStatus("Version", "Version", "decorated"),
      entryStatus("Multiply", "Multiply", "decorated"),
      entryStatus("getAzimuth", "getAzimuth", "decorated"),
      entryStatus("Add", "AddDouble", "decorated"),
      entryStatus("ReturnTwoStrings", "ReturnTwoStrings", "decorated"),
      entryStatus("ANDER", "ANDER", "decorated"), "\"exported_as\":[\"Add@16\"]",
      "export it undecorated: add `Add=Add@16` to the .def file", "`getAzimuth=getAzimuth@0`",
      "\"reason\":\"the program would not find it\""},
     {"\"outcome\":\"returned\"", "check its arguments"}},
    {L"rc_wrongcase",
     1,
     {entryStatus("Version", "Version", "exact"),
      entryStatus("getAzimuth", "getAzimuth", "other_case"),
      entryStatus("Add", "AddDouble", "other_case"), entryStatus("ANDER", "ANDER", "other_case"),
      "\"exported_as\":[\"GetAzimuth\"]", "rename it \\\"ANDER\\\"", "`Add=add`",
      "\"shows\":{\"ebResult\":\"56393.342784\"}"},
     {"\"ledResult\""}},
    {L"rc_missing",
     1,
     {entryStatus("Version", "Version", "exact"), entryStatus("Multiply", "Multiply", "missing"),
      entryStatus("Add", "AddDouble", "missing"),
      "the program looks up \\\"Add\\\", not \\\"AddDouble\\\"", "`Add=AddDouble`",
      "Version: check rotor 2.5"},
     {"\"ebResult\""}},
    {L"rc_fault",
     1,
     {entryStatus("getAzimuth", "getAzimuth", "exact"),
      "\"outcome\":\"faulted\",\"expression\":\"getAzimuth()\",\"fault\":\"Access violation at "
      "address ",
      "in module 'rotor.dll'. Read of address " + std::string(2 * sizeof(void *), '0') + "\"",
      // the entries after the faulting one still run
      "\"shows\":{\"ebResult\":\"580.245\"}", "\"shows\":{\"ledResult\":\"on\"}"},
     {"lblGetAzimuth"}},
    {L"rc_refuses",
     1,
     {entryStatus("ANDER", "ANDER", "exact"), "\"calls\":\"load_failed\"", "error 1114",
      "DllMain returned FALSE"},
     {"\"outcome\":\"returned\"", "faulted while"}},
    {L"broken_dllmain",
     1,
     {entryStatus("ANDER", "ANDER", "exact"), "\"calls\":\"load_failed\"", "error 998",
      "its DllMain faulted while the library started"},
     {"\"outcome\":\"returned\"", "returned FALSE"}},
    {L"rc_exits_on_load",
     1,
     {entryStatus("ANDER", "ANDER", "exact"), "\"calls\":\"load_failed\"",
      "\"calls_note\":\"not made: loading it ended the process with exit code 5: its DllMain, or "
      "that of a library it needs, ended it\""},
     {"\"outcome\":\"returned\""}},
    {L"broken_buffers",
     1,
     {"\"fault\":\"\\\"Version\\\" in rotor.dll wrote past the end of the 256-byte text buffer "
      "Str1\",\"fix\":\"it may write at most 256 bytes there, its ending zero included\"",
      "\"fault\":\"\\\"ReturnTwoStrings\\\" in rotor.dll wrote past the end of the 256-byte text "
      "buffer Str2\"",
      // the entries after the broken one still run
      "\"shows\":{\"lblGetAzimuth\":\"90\"}", "\"shows\":{\"ledResult\":\"on\"}"},
     {"lblString1"}},
    // What the library handles itself stays its own: normal results.
    {L"sound_handlers",
     0,
     {"\"shows\":{\"lblGetAzimuth\":\"-1\"}",
      "\"shows\":{\"message box\":\"Version: handles its own exceptions and numChar = 7\"}",
      "\"shows\":{\"ledResult\":\"on\"}"},
     {"\"fault\""}},
    // Started under the control its entries are called with (traps armed),
    // and compared with it.
    {L"startup_control",
     0,
     {"the library's start-up (DllMain or its run-time's initialisation), run under the "
      "floating-point control its entries are called with, changed the x87 control word from "
      "0372 to 0F52 and MXCSR from 1900 to 7900;",
      "\"shows\":{\"ebResult\":\"580.245\"}"},
     {"\"fault\""}},
    // Built by Free Pascal: what its entries handle gives their answers, the
    // raise that escapes is named in the library.
    {L"pas_handlers",
     1,
     {"\"shows\":{\"ebResult\":\"-2\"}", "\"shows\":{\"lblGetAzimuth\":\"-1\"}",
      "\"shows\":{\"ebResult\":\"-3\"}",
      "{\"lblString1\":\"String1: from\",\"lblString2\":\"String2: Free Pascal\"}",
      "\"fault\":\"A Free Pascal exception Exception (\\\"escapes the entry\\\") (code E0465043) "
      "raised at address ",
      " in module 'rotor.dll' escaped the entry\""},
     {"start-up", "did not restore", "kernelbase"}},
    // Raised through the system from code outside any module: said so, and
    // neither the program nor the tool is named.
    {L"raises_from_unmapped_code",
     1,
     {"\"fault\":\"Exception E0001234 at address ",
      " in module 'kernelbase.dll' (the system's; its caller could not be found on the stack) "
      "escaped the entry\"",
      "\"shows\":{\"ebResult\":\"580.245\"}"},
     {"rotorcheck.exe", "rotor.dll' escaped"}},
    // Escaping raises named by their class and message, as a Free Pascal
    // host names them; a message past 200 characters cut.
    {L"pas_named",
     1,
     {"\"fault\":\"A Free Pascal exception EMyError (\\\"boom\\\") (code E0465043) raised at ",
      "\"fault\":\"A Free Pascal exception EMyError (\\\"" + std::string(200, 'x') +
          "\u2026\\\") (code E0465043) raised at ",
      "\"fault\":\"A Free Pascal exception TNotAnException (code E0465043) raised at "}},
    // Each run-time's escaping exception named by its type and message.
    {L"named_exceptions",
     1,
     {"\"fault\":\"A C++ exception std::runtime_error (\\\"rotor: boom\\\") (Visual C++, code "
      "E06D7363) thrown in module 'rotor.dll' escaped the entry\"",
      "\"fault\":\"A Delphi exception EMyError (\\\"boom\\\") (code 0EEDFADE) raised at address ",
#if defined(__x86_64__)
      "\"fault\":\"A C++ exception std::runtime_error (\\\"rotor: boom\\\") (GCC, code 20474343) "
      "raised at address ",
#endif
      "\"message box\":\"Version: named exceptions and numChar = 8\""}},
    {L"pas_startup_control",
     0,
     {"changed the x87 control word from 0372 to 0C72 and MXCSR from 1900 to 7900;",
      "\"shows\":{\"ebResult\":\"580.245\"}"},
     {"\"fault\""}},
#if defined(__i386__)
    {L"broken_cdecl",
     1,
     {"\"fault\":\"\\\"Multiply\\\" in rotor.dll did not remove its 16 bytes of arguments: it is "
      "not stdcall\",\"fix\":\"declare it __stdcall\"",
      "\\\"ReturnTwoStrings\\\" in rotor.dll did not remove its 8 bytes",
      "\"shows\":{\"lblGetAzimuth\":\"90\"}"},
     {"ledResult"}},
    {L"broken_convention",
     1,
     {"\"fault\":\"\\\"getAzimuth\\\" in rotor.dll changed the register EBX, which the calling "
      "convention preserves\",\"fix\":\"save and restore it in the entry; the convention "
      "preserves EBX, ESI, EDI and EBP\"",
      "\\\"Multiply\\\" in rotor.dll removed 4 bytes more than its 16 bytes of arguments",
      "\"shows\":{\"ebResult\":\"580.245\"}"},
     {"lblGetAzimuth"}},
#else
    {L"broken_cdecl", 0, {"\"shows\":{\"lblGetAzimuth\":\"90\"}"}, {"\"faulted\""}},
    {L"broken_convention",
     1,
     {"\"fault\":\"\\\"getAzimuth\\\" in rotor.dll changed the register RBX, which the calling "
      "convention preserves\",\"fix\":\"save and restore it in the entry; the convention "
      "preserves RBX, RBP, RDI, RSI, R12 to R15 and XMM6 to XMM15\"",
      "\"shows\":{\"ebResult\":\"580.245\"}"},
     {"lblGetAzimuth"}},
#endif
};

// Runs the tool once for each row and checks with EXPECT throughout, so one wrong fixture does not
// hide the results of those after it.
TEST(Rotorcheck, TellsWhatEachFixtureLibraryExports) {
  for (const FixtureCase &c : FixtureCases) {
    // Going through fs::path turns the wide fixture name into a narrow string that the failure
    // message can print.
    SCOPED_TRACE(fs::path(c.fixture).string());
    const RotorcheckRun run = RunRotorcheck({L"--json", fixtureLibrary(c.fixture).wstring()});
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    // The closing brace is part of the text: it makes exit_status the last field of its object and
    // keeps an expected 1 from matching a longer number such as 10.
    EXPECT_TRUE(contains(run.output, "\"exit_status\":" + std::to_string(c.exitStatus) + "}"));
    for (const std::string &part : c.says)
      EXPECT_TRUE(contains(run.output, part)) << "lacks: " << part << "\n" << run.output;
    // These guard against a report that says too much, such as a value shown for an entry that
    // never returned. A text here must be specific, since a match anywhere in the output fails the
    // row.
    for (const std::string &part : c.neverSays)
      EXPECT_FALSE(contains(run.output, part)) << "has: " << part << "\n" << run.output;
  }
}

// The JSON of one entry's row, up to the next entry's.
std::string entryRow(const std::string &output, const char *entry) {
  // The closing quotation mark belongs to the search, so a name cannot match a longer one that
  // begins with it. An entry that is absent gives an empty row, on which every check for a
  // non-empty text then fails.
  const std::size_t start = output.find(std::string("{\"entry\":\"") + entry + "\"");
  if (start == std::string::npos)
    return "";
  // The search starts one character on so that it does not find this row again. For the last entry
  // it gives npos; the length is then larger than what is left and substr stops at the end, so
  // that row also holds whatever the report writes after its entries.
  return output.substr(start, output.find("{\"entry\":", start + 1) - start);
}

// Escapes quotation marks and backslashes as JSON does, without adding quotation marks around the
// text: the input "Add" with its marks becomes \"Add\". The braces in std::string{'\\', c} matter,
// as they make a string of two characters; parentheses would take the first as a count and the
// second as the character to repeat.
std::string jsonString(const std::string &text) {
  std::string quoted;
  for (char c : text)
    quoted += c == '"' || c == '\\' ? std::string{'\\', c} : std::string(1, c);
  return quoted;
}

// A table text's parts between its "{address}" and "{null}" markers.
std::vector<std::string> fixedParts(const std::string &text) {
  // Addresses change from run to run, so a text is compared only by what stands around them. For
  // example "at {address} reading {null}" gives "at " and, on 32-bit, " reading 00000000".
  std::vector<std::string> parts;
  const std::string null(2 * sizeof(void *), '0');
  std::string rest = text;
  // A null address is known beforehand, so it is filled in first and stays within its part. The 6
  // is the length of "{null}"; the digits put in contain no marker, so the loop ends.
  for (std::size_t at; (at = rest.find("{null}")) != std::string::npos;)
    rest.replace(at, 6, null);
  // Each round stores the text before the marker, then erases that text and the marker's 9
  // characters. The next search can therefore start from the beginning of what is left.
  for (std::size_t at; (at = rest.find("{address}")) != std::string::npos; rest.erase(0, at + 9))
    parts.push_back(rest.substr(0, at));
  // The remainder is added even when it is empty: a text without markers gives one part, the text
  // itself, and one ending in a marker gives a last empty part, which matches everywhere.
  parts.push_back(rest);
  return parts;
}

// Built as Microsoft's compiler builds them: the table the window's tests
// share (MsvcLibraries.h).
TEST(Rotorcheck, NamesWhatLibrariesBuiltAsMsvcBuildsThemDo) {
  using namespace msvc_libraries;
  // Indexed by the numeric value of a case's entry, so the order here must be that of the
  // enumeration in MsvcLibraries.h. These are the exported names that the JSON gives as "entry",
  // hence "Add" and not "AddDouble".
  const char *const entryNames[] = {"Version", "Multiply",         "getAzimuth",
                                    "Add",     "ReturnTwoStrings", "ANDER"};
  // The window field that shows each entry's answer, in the same order as entryNames. The empty
  // ones have no field set down here, so an Answers case has to be one of Multiply, getAzimuth or
  // Add.
  const char *const shownIn[] = {"", "ebResult", "lblGetAzimuth", "ebResult", "", ""};
  // Several cases may share a fixture, whose one report covers all its entries, so each library is
  // run once and its output kept. The key is a std::wstring so that names are compared by their
  // characters and not by pointer.
  std::map<std::wstring, RotorcheckRun> runs;
  for (const Case &c : cases) {
    // Every case needs at least one text in says, because front() is taken here before anything
    // else is checked.
    SCOPED_TRACE(fs::path(c.fixture).string() + " " + c.says.front());
    if (!runs.contains(c.fixture))
      runs.emplace(c.fixture, RunRotorcheck({L"--json", fixtureLibrary(c.fixture).wstring()}));
    const RotorcheckRun &run = runs.at(c.fixture);
    const int entry = static_cast<int>(c.entry);
    const std::string row = entryRow(run.output, entryNames[entry]);
    // msvc_handlers is the fixture whose entries deal with their own exceptions, so its run
    // succeeds; any other fixture in the table is expected to have a failing call. The status
    // belongs to the whole run and is compared again for each of its cases.
    EXPECT_EQ(run.exitStatus, std::wstring(c.fixture) == L"msvc_handlers" ? 0 : 1);
    switch (c.behaviour) {
    case Behaviour::Answers:
      // The first text is the complete value shown, with the field name before it and the closing
      // brace after it, so a longer or additional value does not pass. It goes in unescaped, so it
      // must hold no quotation mark or backslash.
      EXPECT_TRUE(contains(row, std::string("\"shows\":{\"") + shownIn[entry] + "\":\"" +
                                    c.says.front() + "\"}"))
          << row;
      break;
    case Behaviour::Escapes:
      // The outcome is checked apart from the message, since the message is compared only in
      // pieces. The pieces come from the table as plain text and need jsonString before they can
      // match the JSON.
      EXPECT_TRUE(contains(row, "\"outcome\":\"faulted\"")) << row;
      for (const std::string &part : fixedParts(c.says.front()))
        EXPECT_TRUE(contains(row, jsonString(part))) << "lacks: " << part << "\n" << row;
      break;
    case Behaviour::EndsProcess:
      // Here every text in says is looked for, not just the first, and none is split at address
      // markers.
      EXPECT_TRUE(contains(row, "\"outcome\":\"ended_process\"")) << row;
      for (const std::string &part : c.says)
        EXPECT_TRUE(contains(row, jsonString(part))) << "lacks: " << part << "\n" << row;
      break;
    }
  }
}

// broken_exceptions takes the exception getAzimuth raises from the
// environment the tool inherits.
TEST(Rotorcheck, NamesAnExceptionTheLibraryLeftUnhandledAndGoesOn) {
  // The fault texts break off where an address would follow, or are complete where the message
  // holds none.
  struct KindCase {
    const wchar_t *kind;
    std::string fault;
  };
  const KindCase cases[] = {
      {L"1", "\"fault\":\"Illegal instruction at address "},
      {L"3", "\"fault\":\"Breakpoint (an int3 instruction) at address "},
      {L"9", "\"fault\":\"A C++ exception (Visual C++, code E06D7363) thrown in module "
             "'rotor.dll' escaped the entry\""},
      {L"14", "\"fault\":\"Exception E1234567 at address "},
  };
  for (const KindCase &c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.kind)));
    // Set in this test's own process before the tool is started, because a child process gets its
    // environment when it is created.
    SetEnvironmentVariableW(L"BROKEN_EXCEPTIONS_KIND", c.kind);
    const RotorcheckRun run =
        RunRotorcheck({L"--json", fixtureLibrary(L"broken_exceptions").wstring()});
    // A null value removes the variable, so tests that run later in this process do not pass it
    // on. This comes before the checks, so their results have no bearing on it.
    SetEnvironmentVariableW(L"BROKEN_EXCEPTIONS_KIND", nullptr);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(contains(run.output, c.fault)) << run.output;
    // the entries after it still run
    EXPECT_TRUE(contains(run.output, "\"shows\":{\"ledResult\":\"on\"}")) << run.output;
  }
}

// The same fixture has a row in FixtureCases for its JSON; this test fixes the layout of the plain
// text. Names are padded to 19 columns and the lines below them are indented by the same 19, so
// the spaces in the literals count.
TEST(Rotorcheck, TextReportShowsRowsFixesAndCalls) {
  const RotorcheckRun run = RunRotorcheck({fixtureLibrary(L"rc_wrongcase").wstring()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(
      contains(run.output, std::string("rotor.dll is ") + ownBits + ", like TessarinTest.\n"))
      << run.output;
  EXPECT_TRUE(contains(run.output,
                       "getAzimuth         found only in another letter case: GetAzimuth\n"
                       "                   fix: rename it \"getAzimuth\""))
      << run.output;
  // "Multiply" is exported under its exact name, so it is called and its value shown even though
  // other entries of the library need a fix.
  EXPECT_TRUE(contains(run.output, "Multiply           found exactly\n"
                                   "                   call Multiply(123.456, 456.789): ebResult "
                                   "shows \"56393.342784\"\n"));
  // The three are getAzimuth, Add and ANDER, the entries that this fixture exports in another
  // letter case.
  EXPECT_TRUE(contains(run.output, "Result: 3 of 6 entries need a fix (exit status 1)\n"));
}

TEST(Rotorcheck, LibraryOfTheOtherArchitectureIsNamedAndNotCalled) {
  // The path is a macro that the build supplies. That library comes from a build for the other
  // architecture, which may not have been made, so its absence skips the test instead of failing
  // it.
  const fs::path other = TT_OTHER_ARCH_ROTOR;
  if (!fs::exists(other))
    GTEST_SKIP() << "no rotor.dll of the other architecture at " << other;
  const RotorcheckRun run = RunRotorcheck({other.wstring()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(contains(run.output, std::string("rotor.dll is ") + otherBits + "; TessarinTest is " +
                                       ownBits + " and cannot load it"))
      << run.output;
  // Exports can be read from the file whatever its architecture; only loading it needs the bits to
  // match. The report is therefore still expected to list them.
  EXPECT_TRUE(contains(run.output, "ANDER              found exactly\n"));
  // Lines for calls contain "call " in small letters with a space after it. The heading "Calls:"
  // does not match, so this finds only calls that were made.
  EXPECT_FALSE(contains(run.output, "call ")) << run.output;
}

TEST(Rotorcheck, NoCallOnlyReadsTheFile) {
  // The faulting entry is not called, so all is well as far as the file goes.
  const RotorcheckRun run = RunRotorcheck({L"--no-call", L"--json", fixtureLibrary(L"rc_fault")});
  // With calls, this fixture ends with status 1 in FixtureCases. The 0 here shows that the status
  // rests on the exports alone.
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "\"calls\":\"not_requested\""));
  EXPECT_FALSE(contains(run.output, "\"outcome\":\"returned\""));
  EXPECT_FALSE(contains(run.output, "Access violation"));
}

// Binary mode keeps the bytes as given, without turning \n into \r\n. Opening replaces an existing
// file, and the temporary stream closes at the end of the statement, so the tool can open the file
// straight afterwards.
void writeFile(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string and no error, so a caller that needs the
// contents has to check the size.
std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Rotorcheck, CorruptFilesAreNotValidPe) {
  const TempFolder folder;
  const std::string good = readFile(fixtureLibrary(L"rc_exact"));
  // An ASSERT, because the edits below use fixed offsets: on an empty or short string, replace
  // would throw and begin() + 1024 would lie past the end.
  ASSERT_GT(good.size(), 4096u);
  std::string farHeader = good;
  // Offset 0x3C of the DOS header holds the offset of the PE header, lowest byte first, so these
  // bytes mean 0x7FFFFFF0. That is far beyond the file, and adding 16 to it would already leave
  // the range of a signed 32-bit number.
  farHeader.replace(0x3C, 4, "\xF0\xFF\xFF\x7F", 4);
  std::string wiped = good; // headers intact, every section's data gone to 0xFF
  std::fill(wiped.begin() + 1024, wiped.end(), '\xFF');
  // Each case gets past the checks that the ones before it fail. The empty file has no header at
  // all; the text is only 23 bytes, shorter than a DOS header, yet must be told by its missing
  // "MZ"; 200 bytes hold the full 64-byte DOS header but end too soon for what follows; half a
  // file has its headers but lacks section data.
  const struct {
    const char *name;
    std::string bytes;
    const char *reason;
  } cases[] = {
      {"empty", "", "the DOS header lies beyond the end of the file"},
      {"text", "this is not a library\r\n", "it does not start with \"MZ\""},
      {"truncated headers", good.substr(0, 200), "lies beyond the end of the file"},
      {"truncated sections", good.substr(0, good.size() / 2), "the file is truncated"},
      {"far PE header", farHeader, "the PE header lies beyond the end of the file"},
      {"wiped sections", wiped, "not a valid PE file: "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The same path is used for every case, each overwriting the one before, so the name in the
    // message stays rotor.dll.
    const fs::path file = folder.path() / L"rotor.dll";
    writeFile(file, c.bytes);
    const RotorcheckRun run = RunRotorcheck({file.wstring()});
    // Status 2 means that there was nothing to check, as with a missing file or wrong arguments; 1
    // is for a library that was read and found wanting.
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(contains(run.output, "rotor.dll is not a valid PE file: ")) << run.output;
    EXPECT_TRUE(contains(run.output, c.reason)) << run.output;
  }
}

TEST(Rotorcheck, MissingOrUnreadableFileEndsWithStatusTwo) {
  const TempFolder folder;
  // A folder with the library's own name: it exists, so it must be reported differently from a
  // file that is absent.
  fs::create_directory(folder.path() / L"rotor.dll");
  const struct {
    fs::path path;
    const char *says;
  } cases[] = {
      {folder.path() / L"absent.dll", "absent.dll not found: there is no such file"},
      {folder.path() / L"rotor.dll", "rotor.dll is unreadable: it is a folder, not a file"},
  };
  for (const auto &c : cases) {
    // In JSON the folder's backslashes are escaped, so the expected texts begin at the file name
    // and avoid them.
    const RotorcheckRun run = RunRotorcheck({L"--json", c.path.wstring()});
    EXPECT_EQ(run.exitStatus, 2) << run.output;
    EXPECT_TRUE(contains(run.output, c.says)) << run.output;
  }
}

TEST(Rotorcheck, BadArgumentsEndWithStatusTwo) {
  // The timeouts try both ends of the range: 0 is too small and 86401 is one second more than a
  // day. The files named need not exist. Since a missing file also ends with status 2, it is the
  // message that proves the argument was refused.
  const struct {
    std::vector<std::wstring> arguments;
    const char *says;
  } cases[] = {
      {{L"--verbose"}, "unknown option \"--verbose\""},
      {{L"a.dll", L"b.dll"}, "unexpected argument \"b.dll\""},
      {{L"--timeout", L"0"}, "not \"0\""},
      {{L"--timeout", L"2.5"}, "not \"2.5\""},
      {{L"--timeout", L"ten"}, "not \"ten\""},
      {{L"--timeout", L"86401"}, "not \"86401\": for example --timeout 30"},
      // Each message names the argument at fault and the form expected.
      {{L"-x", L"PATH"},
       "unknown option \"-x\" (a library whose name begins with \"-\" can be "
       "given as .\\-x)"},
      {{L"--timeout=5"},
       "unexpected argument \"--timeout=5\": write --timeout 5 (its SECONDS "
       "after a space, not after \"=\")"},
      {{L"--json=yes"}, "--json takes no value: \"--json=yes\""},
      {{L"--cases"}, "--cases needs FILE after it: --cases FILE"},
      {{L"a.dll", L"--junit"}, "--junit needs FILE after it: --junit FILE"},
      {{L"--record", L"--json"}, "--record needs FILE after it: --record FILE"},
      {{L"--timeout"}, "--timeout needs SECONDS after it: --timeout SECONDS"},
      {{L""}, "an empty argument: give the path of the library to check, or none"},
      // (as typed, C:\libs\; a quoted argument cannot end in a backslash)
      {{L"C:/libs/"},
       "\"C:/libs/\" ends in a separator, so it names a folder: give the "
       "library's file, such as C:/libs/rotor.dll"},
      {{L"--host", L"borland"}, "--host takes delphi, msvc or mingw, not \"borland\""},
      {{L"--host"}, "--host needs NAME after it: --host NAME"},
      {{L"--hosts", L"--no-call"}, "--no-call makes no calls, so it goes with none of "},
  };
  for (const auto &c : cases) {
    const RotorcheckRun run = RunRotorcheck(c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(contains(run.output, c.says)) << run.output;
    // The usage line must follow every one of these errors. Only its beginning is compared, so
    // options listed after --timeout can change without touching this test.
    EXPECT_TRUE(contains(
        run.output, "usage: rotorcheck [--json] [--junit FILE] [--no-call] [--timeout SECONDS]"));
  }
}

// Each entry of rc_unruly that does not come back is named on its row, and
// the entries after it are still called: they run in a child process of the
// tool, ended when its time is up.
TEST(Rotorcheck, EntriesThatHangOrEndTheProcessAreNamedAndTheRestStillRun) {
  const std::wstring library = fixtureLibrary(L"rc_unruly").wstring();
  // Each entry that hangs uses up its whole time, so with two of them this run takes at least 4
  // seconds. Two seconds also gives the plural "2 seconds", while the runs below use 1 and expect
  // "1 second".
  const RotorcheckRun json = RunRotorcheck({L"--timeout", L"2", L"--json", library});
  EXPECT_EQ(json.exitStatus, 1);
  // The common end of the messages for Multiply and getAzimuth, from after the entry's name to the
  // brace that closes the call's object.
  const std::string hung = " in rotor.dll had not returned after 2 seconds; rotorcheck ended "
                           "the process that called it\",\"timeout_seconds\":2,\"fix\":\"an entry "
                           "must return to its caller: look for a loop or a wait in it that does "
                           "not end (or give it more time with --timeout SECONDS)\"}";
  // The vector's type is written out because the list mixes literals and strings. Bound directly
  // to the loop, it lives until the loop ends. A message for AddDouble names "Add" in its fault:
  // the expression shows the program's wrapper, the fault the library's export.
  for (const std::string &part : std::vector<std::string>{
           // before them, and after each of them, the others return
           std::string("\"message box\":\"Version: check rotor 2.5 and numChar = 25\""),
           "{\"outcome\":\"not_returned\",\"expression\":\"Multiply(123.456, 456.789)\","
           "\"fault\":\"\\\"Multiply\\\"" +
               hung,
           "{\"outcome\":\"not_returned\",\"expression\":\"getAzimuth()\","
           "\"fault\":\"\\\"getAzimuth\\\"" +
               hung,
           "{\"outcome\":\"ended_process\",\"expression\":\"AddDouble(123.456, 456.789)\","
           "\"fault\":\"\\\"Add\\\" in rotor.dll ended the process with exit code 3\","
           "\"exit_code\":3,\"fix\":\"exit code 3 is the C run-time's abort, which "
           "std::terminate calls: ",
           std::string("; and do not call ExitProcess, exit or abort in the library\"}"),
           // an exception no handler takes is named by the program's guard, in the
           // calling process, which goes on
           "{\"outcome\":\"faulted\",\"expression\":\"ReturnTwoStrings(buffer1, "
           "buffer2)\",\"fault\":\"A C++ exception (Visual C++, code E06D7363) raised at "
           "address ",
           // RaiseException called straight from the library: placed there on
           // both editions, not at a word another DLL's earlier call left
           std::string("in module 'rotor.dll' escaped the entry\"},\"host\":\"delphi\","
                       "\"ok\":false},{\"entry\":\"ANDER\""),
           std::string("\"shows\":{\"ledResult\":\"on\"}"),
           std::string("\"calls\":\"made\""),
           std::string("\"exit_status\":1}"),
       })
    EXPECT_TRUE(contains(json.output, part)) << "lacks: " << part << "\n" << json.output;

  const RotorcheckRun text = RunRotorcheck({L"--timeout", L"1", library});
  EXPECT_EQ(text.exitStatus, 1);
  // The 4 failed calls are Multiply and getAzimuth, which hang, Add, which ends its process, and
  // ReturnTwoStrings, whose exception escapes. ANDER comes after all of them and must still give
  // its answer.
  for (const char *part : {
           "getAzimuth         found exactly\n"
           "                   call getAzimuth(): DOES NOT RETURN: \"getAzimuth\" in rotor.dll "
           "had not returned after 1 second; rotorcheck ended the process that called it\n"
           "                   fix: an entry must return to its caller",
           "Add                found exactly\n"
           "                   call AddDouble(123.456, 456.789): ENDS THE PROCESS: \"Add\" in "
           "rotor.dll ended the process with exit code 3\n",
           "ANDER              found exactly\n"
           "                   call ANDER(true, true): ledResult is on\n",
           "Result: 4 calls failed (exit status 1)\n",
       })
    EXPECT_TRUE(contains(text.output, part)) << "lacks: " << part << "\n" << text.output;

  // A library that never finishes loading is one the program cannot load.
  const RotorcheckRun load =
      RunRotorcheck({L"--timeout", L"1", fixtureLibrary(L"rc_hangs_on_load").wstring()});
  // The time limit covers loading as well as calls. The status is 1 and not 2, since the file
  // itself was found and could be read.
  EXPECT_EQ(load.exitStatus, 1);
  EXPECT_TRUE(contains(load.output, "Calls: not made: Windows had not finished loading it after 1 "
                                    "second: its DllMain does not return (rotorcheck ended the "
                                    "process that loaded it)\n"
                                    "Result: TessarinTest cannot load rotor.dll (exit status 1)\n"))
      << load.output;
}

// A copy of the tool in a folder of its own stands for the program's folder.
struct ProgramFolder {
  // Declared before executable, whose initialiser uses its path; members are initialised in the
  // order of declaration, so the two must not be swapped.
  TempFolder folder;
  fs::path executable = folder.path() / L"rotorcheck.exe";
  // Copying the tool makes the folder searched first one that the test controls, empty but for the
  // executable until holdLibrary is called.
  ProgramFolder() { fs::copy_file(RotorcheckExecutable(), executable); }
  // Can be called once for each ProgramFolder: copy_file without options does not overwrite and
  // throws if rotor.dll is already there.
  void holdLibrary(const wchar_t *fixture) const {
    fs::copy_file(fixtureLibrary(fixture), folder.path() / L"rotor.dll");
  }
};

// Used in place of the machine's own PATH, so that no rotor.dll installed in some other folder can
// affect where the tool finds one.
std::wstring systemPath() {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  return system;
}

TEST(Rotorcheck, FindsTheLibraryInTheProgramsFolderFirst) {
  const ProgramFolder program;
  program.holdLibrary(L"rc_exact");
  // PATH holds another library; the program's folder comes first.
  const RotorcheckRun run = RunRotorcheck(
      {}, {program.executable, {}, FixtureDirectory(L"rc_missing") + L";" + systemPath()});
  // The two libraries give different statuses, 0 for rc_exact and 1 for rc_missing, so the status
  // already tells which of them was checked.
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "rotorcheck: " + (program.folder.path() / "rotor.dll").string() +
                                       " (found in the program's folder)\n"))
      << run.output;
}

TEST(Rotorcheck, FindsTheLibraryOnPathButNeverInTheCurrentDirectory) {
  // No library is put in the program's folder, so the search has to go on past it.
  const ProgramFolder program;
  const std::wstring onPath = FixtureDirectory(L"rc_wrongcase");
  const RotorcheckRun found = RunRotorcheck(
      {}, {program.executable, FixtureDirectory(L"rc_exact"), onPath + L";" + systemPath()});
  // Status 1 belongs to rc_wrongcase on PATH; had the tool taken rc_exact from the current
  // directory, it would have ended with 0.
  EXPECT_EQ(found.exitStatus, 1) << found.output;
  EXPECT_TRUE(contains(found.output, "rc_wrongcase\\rotor.dll (found in a folder on PATH)"))
      << found.output;

  // Only the current directory holds one: the program would not find it.
  const RotorcheckRun notFound =
      RunRotorcheck({}, {program.executable, FixtureDirectory(L"rc_exact"), systemPath()});
  EXPECT_EQ(notFound.exitStatus, 2) << notFound.output;
  EXPECT_TRUE(
      contains(notFound.output, "rotor.dll not found: TessarinTest looks in these folders"));
  EXPECT_TRUE(contains(notFound.output, "(the program's folder)"));
  // The folders searched are listed in the message, so the current directory must be missing from
  // that list too and not merely hold no match.
  EXPECT_FALSE(contains(notFound.output, "rc_exact")) << notFound.output;
}

TEST(Rotorcheck, GivenLibraryIsTheOneCalledEvenBesideAnother) {
  // The program's folder holds a library without "Multiply"; the calls must
  // still reach the library named on the command line.
  const ProgramFolder program;
  // If the calls reached this library by its name alone, Multiply would be missing and the run
  // would end with 1 and show no ebResult for it.
  program.holdLibrary(L"rc_missing");
  const RotorcheckRun run = RunRotorcheck({L"--json", fixtureLibrary(L"rc_exact").wstring()},
                                          {program.executable, {}, {}});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "\"shows\":{\"ebResult\":\"56393.342784\"}")) << run.output;
  // ...and it says which one TessarinTest itself would load.
  EXPECT_TRUE(contains(run.output, "TessarinTest itself would load " +
                                       jsonEscaped((program.folder.path() / "rotor.dll").string()) +
                                       " (found in the program's folder), not this file"))
      << run.output;
}

TEST(Rotorcheck, LibraryOfAnotherNameIsReadButNotCalled) {
  const TempFolder folder;
  const fs::path renamed = folder.path() / L"myrotor.dll";
  fs::copy_file(fixtureLibrary(L"rc_exact"), renamed);
  const RotorcheckRun run = RunRotorcheck({renamed.wstring()});
  // The exports are all exact, so the file passes although the program would not load it under
  // this name. The name leads to a remark and leaves the status alone.
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(
      contains(run.output, std::string("myrotor.dll is ") + ownBits + ", like TessarinTest"));
  EXPECT_TRUE(contains(run.output, "TessarinTest loads only a file named rotor.dll and would not "
                                   "load myrotor.dll"))
      << run.output;
  // No call is made even though the bits match and the file could be loaded: the name alone rules
  // it out.
  EXPECT_FALSE(contains(run.output, "call "));
}

} // namespace
