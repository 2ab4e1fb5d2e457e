// rotorcheck [--json] [--junit FILE] [--no-call] [--timeout SECONDS] [--settle SECONDS]
// [--cases FILE]... [--sweep] [--record FILE] [--compare OLD] [--host NAME] [--hosts] [PATH]:
// tells a rotor library's
// author why TessarinTest does not find an entry of their rotor.dll, and what it answers.
#include "EntryCheck.h"
#include "RotorCheck.h"
#include "WinText.h"
#include "answers/AnswerChecks.h"
#include "child/ChildEnd.h"
#include "conversions/FormatSettings.h"
#include "guard/FloatingPointHosts.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// The words of text in lines of at most width characters, each after margin.
std::string wrapped(const std::string &text, const std::string &margin, std::size_t width) {
  std::string lines, line = margin;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string word = text.substr(start, end - start);
    if (line.size() > margin.size() && line.size() + 1 + word.size() > width) {
      lines += line + "\n";
      line = margin;
    }
    line += (line.size() > margin.size() ? " " : "") + word;
    start = end + 1;
  }
  return lines + line + "\n";
}

const char Options[] =
    "  --no-call  only read the file; do not load it or call anything\n"
    "  --json     print the report as one JSON object\n"
    "  --junit FILE  also write the report as JUnit XML to FILE, for CI\n"
    "  --timeout SECONDS  how long loading the library and each call may take\n"
    "             before the entry is reported as not returning (default 10)\n"
    "  --settle SECONDS  how long the library stays loaded after the last call while\n"
    "             threads it started still run; their faults are the calls' (default 2)\n"
    "  --cases FILE  call the entries as FILE says and compare each answer with the one\n"
    "             it expects (one call a line: Add 1.5 2.25 => 3.75); may be repeated\n"
    "  --sweep    call every entry twice with each of a table of edge inputs\n"
    "  --record FILE  write what the library answers now as a case file (with --sweep,\n"
    "             the sweep's answers too)\n"
    "  --compare OLD  make the same calls on the older build OLD and list every answer\n"
    "             that differs\n"
    "  --host NAME  make the calls as the host NAME does, under its floating-point control\n"
    "             (the first is the default):\n";

const char HostsOption[] =
    "  --hosts    also make the same calls under every host and list every answer that\n"
    "             differs between them\n";

const char ExitStatusText[] =
    "Exit status: 0 all well, 1 something to fix, 2 no file, unreadable or not a valid PE.\n";

// The hosts of the table, each with the programs it stands for.
std::string hostLines() {
  std::string lines;
  for (const FloatingPointHost &host : FloatingPointHosts) {
    std::string text = wrapped(std::string(host.standsFor), std::string(21, ' '), 78);
    lines += text.replace(13, host.name.size(), host.name);
  }
  return lines;
}

static_assert(RotorEntries.size() == 6, "the usage text says \"the six entries\"");

std::string usage() {
  return "usage: rotorcheck [--json] [--junit FILE] [--no-call] [--timeout SECONDS]\n"
         "                  [--settle SECONDS] [--cases FILE]... [--sweep] [--record FILE]\n"
         "                  [--compare OLD] [--host NAME] [--hosts] [PATH]\n" +
         wrapped("Checks the rotor library TessarinTest would load (or the file PATH): its "
                 "architecture and the six entries " +
                     EntryNames("and") + ", and calls each entry found.",
                 "  ", 76) +
         Options + hostLines() + HostsOption + ExitStatusText;
}

void write(DWORD stream, const std::string &utf8) {
  const HANDLE handle = GetStdHandle(stream);
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = FromUtf8(utf8);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}

struct Arguments {
  CheckOptions check;
  std::vector<std::wstring> caseFiles;
  AnswerOptions answers;
  bool json = false;
  std::optional<std::wstring> junit;
  bool help = false;
  std::string error;
};

// A whole number of seconds from least to a day, for option.
void parseSeconds(const char *option, unsigned least, const std::wstring &text,
                  Arguments &arguments, unsigned &seconds) {
  unsigned long read = 0;
  std::size_t used = 0;
  try {
    read = std::stoul(text, &used);
  } catch (const std::exception &) {
    used = 0;
  }
  if (used == 0 || used != text.size() || read < least || read > 86400)
    arguments.error = std::string("rotorcheck: ") + option +
                      " takes a whole number of seconds from " + std::to_string(least) +
                      " to 86400, not \"" + ToUtf8(text) + "\"\n";
  else
    seconds = static_cast<unsigned>(read);
}

void parseHost(const std::wstring &text, Arguments &arguments) {
  const FloatingPointHost *host = FindFloatingPointHost(ToUtf8(text));
  if (host == nullptr)
    arguments.error =
        "rotorcheck: --host takes " + FloatingPointHostNames() + ", not \"" + ToUtf8(text) + "\"\n";
  else
    arguments.check.host = arguments.answers.host = host;
}

Arguments parse(int argc, wchar_t **argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"--json")
      arguments.json = true;
    else if (argument == L"--junit" && i + 1 < argc)
      arguments.junit = argv[++i];
    else if (argument == L"--no-call")
      arguments.check.call = false;
    else if (argument == L"--timeout")
      parseSeconds("--timeout", 1, i + 1 < argc ? argv[++i] : L"", arguments,
                   arguments.check.timeoutSeconds);
    else if (argument == L"--settle")
      parseSeconds("--settle", 0, i + 1 < argc ? argv[++i] : L"", arguments,
                   arguments.check.settleSeconds);
    else if (argument == L"--cases" && i + 1 < argc)
      arguments.caseFiles.push_back(argv[++i]);
    else if (argument == L"--sweep")
      arguments.answers.sweep = true;
    else if (argument == L"--record" && i + 1 < argc)
      arguments.answers.record = argv[++i];
    else if (argument == L"--compare" && i + 1 < argc)
      arguments.answers.compare = argv[++i];
    else if (argument == L"--host")
      parseHost(i + 1 < argc ? argv[++i] : L"", arguments);
    else if (argument == L"--hosts")
      arguments.answers.hosts = true;
    else if (argument == L"--help" || argument == L"-h" || argument == L"/?")
      arguments.help = true;
    else if (argument.starts_with(L"--") || arguments.check.path)
      arguments.error = "rotorcheck: unexpected argument \"" + ToUtf8(argument) + "\"\n";
    else
      arguments.check.path = argument;
  }
  arguments.answers.timeoutSeconds = arguments.check.timeoutSeconds;
  if (!arguments.caseFiles.empty() || AnswersRequested(arguments.answers))
    if (!arguments.check.call)
      arguments.error = "rotorcheck: --no-call makes no calls, so it goes with none of "
                        "--cases, --sweep, --record, --compare and --hosts\n";
  return arguments;
}

// Every case of every file, or why a file cannot be read (then no call is made).
std::string readCaseFiles(const std::vector<std::wstring> &files, AnswerOptions &answers) {
  for (const std::wstring &file : files) {
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    if (!in)
      return "rotorcheck: cannot read the case file " + ToUtf8(file) + "\n";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CaseFileResult read = ParseCaseFile(text, ToUtf8(file));
    if (!read.error.empty())
      return "rotorcheck: " + read.error + "\nNo call was made.\n";
    for (Case &checked : read.cases)
      answers.cases.push_back(std::move(checked));
  }
  return "";
}

bool writeFile(const std::wstring &path, const std::string &content) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  out << content;
  return static_cast<bool>(out.flush());
}

} // namespace

int wmain(int argc, wchar_t **argv) {
  if (argc > 1 && std::wstring_view(argv[1]) == CallChildSwitch)
    return RunChildEnd(argc, argv);
  const Arguments arguments = parse(argc, argv);
  if (arguments.help) {
    write(STD_OUTPUT_HANDLE, usage());
    return 0;
  }
  if (!arguments.error.empty()) {
    write(STD_ERROR_HANDLE, arguments.error + usage());
    return 2;
  }
  AnswerOptions answers = arguments.answers;
  if (const std::string error = readCaseFiles(arguments.caseFiles, answers); !error.empty()) {
    write(STD_ERROR_HANDLE, error);
    return 2;
  }
  ReadFormatSettingsFromLocale(); // results read as the window shows them
  CheckReport report = RunCheck(arguments.check);
  AnswerChecksResult checked;
  if (AnswersRequested(answers) && report.problem == FileProblem::None)
    checked = CheckAnswers(answers, report);
  write(STD_OUTPUT_HANDLE, arguments.json ? RenderJson(report) : RenderText(report));
  if (!checked.error.empty())
    write(STD_ERROR_HANDLE, checked.error);
  if (arguments.junit && !writeFile(*arguments.junit, RenderJunit(report))) {
    write(STD_ERROR_HANDLE,
          "rotorcheck: cannot write the JUnit report to " + ToUtf8(*arguments.junit) + "\n");
    return 2;
  }
  return std::max(ExitStatus(report), checked.leastStatus);
}
