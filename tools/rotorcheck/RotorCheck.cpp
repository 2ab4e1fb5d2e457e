/*
 * Takes a rotor library from a given or searched path to a filled CheckReport. RunCheck passes one
 * report through the steps in order: locate settles the path, readTables parses the file,
 * CheckEntry judges each known entry against the export names, checkDependencies examines the
 * imports, and callEntries calls the entries that match exactly. Later steps read report fields
 * set by earlier ones, so the order matters. A failure in the first two steps ends the check with
 * a problem set, while an obstacle to the calls is kept as their state and note.
 */
#include "RotorCheck.h"

#include "WinText.h"
#include "answers/HostsReport.h"
#include "child/CaseRun.h"
#include "dependencies/DependencySearch.h"
#include "dependencies/LibrarySearch.h"
#include "dependencies/LoadHint.h"
#include "pe/BoundedFile.h"
#include "pe/Editions.h"
#include "pe/Machine.h"
#include "pe/PeContents.h"
#include "win32/ProgramFolder.h"

#include <windows.h>

namespace {

// Fixed when the tool is compiled, because a process can only load DLLs of its own architecture.
// Any other target stops the build at the #error.
constexpr std::uint16_t ProgramMachine =
#if defined(__i386__)
    MachineI386;
#elif defined(__x86_64__)
    MachineAmd64;
#else
#error "TessarinTest is built for x86 or x64"
#endif

// Asks Windows twice: with no buffer the result counts the terminating null, with a buffer it does
// not. For C:\a.dll the first call gives 9 and the second 8, so the resize drops the null. If the
// size cannot be had, the path is returned as given.
std::wstring fullPath(const std::wstring &path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0)
    return path;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
  return full;
}

std::wstring fileNameOf(const std::wstring &path) {
  // Both separators count, since Windows accepts either: C:\lib/rotor.dll is cut after index 6. A
  // path ending in a separator gives an empty name.
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

bool namedRotorDll(const std::wstring &path) {
  // Ordinal and case-blind, so ROTOR.DLL matches whatever the user's locale. The -1 lengths mean
  // the strings end at their null.
  return CompareStringOrdinal(fileNameOf(path).c_str(), -1, L"rotor.dll", -1, TRUE) == CSTR_EQUAL;
}

std::string searchedFolders(const std::vector<DllFolder> &folders) {
  std::string text;
  for (const DllFolder &folder : folders)
    text += "\n  " + ToUtf8(folder.folder.wstring()) + " (" + folder.description + ")";
  return text;
}

// Step 1: the file to check, given or found.
bool locate(const CheckOptions &options, CheckReport &report, std::wstring &path) {
  if (options.path) {
    // Made absolute here, so that the later steps and the report all speak of the same full path.
    path = fullPath(*options.path);
    report.foundHow = "given on the command line";
  } else {
    const std::vector<DllFolder> folders = ProgramDllSearchFolders();
    const std::optional<FoundLibrary> found = FindRotorLibrary(folders);
    if (!found) {
      // On this path file stays unset and fileName keeps the default RunCheck gave it.
      report.problem = FileProblem::NotFound;
      report.problemMessage =
          "rotor.dll not found: TessarinTest looks in these folders, in this order (never in the "
          "current directory):" +
          searchedFolders(folders);
      return false;
    }
    path = found->path;
    report.foundHow = "found in " + found->description;
  }
  report.file = ToUtf8(path);
  report.fileName = ToUtf8(fileNameOf(path));
  return true;
}

// A file given by path may not be the one the program would load.
void noteWhatTheProgramLoads(const std::wstring &path, CheckReport &report) {
  // Repeats the search that locate skipped because a path was given, and only adds notes: the
  // check goes on with the given file.
  const std::optional<FoundLibrary> found = FindRotorLibrary(ProgramDllSearchFolders());
  if (!found)
    report.notes.push_back("TessarinTest finds no rotor.dll at all yet: put it in the program's "
                           "folder or in a folder on PATH");
  else if (CompareStringOrdinal(found->path.c_str(), -1, path.c_str(), -1, TRUE) != CSTR_EQUAL)
    report.notes.push_back("TessarinTest itself would load " + ToUtf8(found->path) + " (found in " +
                           found->description + "), not this file");
}

// Step 2: the export and import tables, read from the file without running
// any of it. A table the loader would choke on makes the file invalid, so
// nothing of it is loaded.
bool readTables(const std::wstring &path, CheckReport &report, PeContents &library) {
  const BoundedFile file = ReadBoundedFile(std::filesystem::path(path), MaxPeFileSize);
  switch (file.status) {
  case BoundedFile::Status::Read:
    break;
  case BoundedFile::Status::Missing:
    report.problem = FileProblem::NotFound;
    report.problemMessage = report.fileName + " not found: " + file.error;
    return false;
  case BoundedFile::Status::Unreadable:
    report.problem = FileProblem::Unreadable;
    report.problemMessage = report.fileName + " is unreadable: " + file.error;
    return false;
  // Shares its problem kind with a malformed image; only the message tells that the size limit was
  // the reason.
  case BoundedFile::Status::TooLarge:
    report.problem = FileProblem::NotValidPe;
    report.problemMessage = report.fileName + " is not a valid PE file: " + file.error;
    return false;
  }
  PeReadResult image = ReadPeContents(file.bytes);
  if (!image.valid) {
    report.problem = FileProblem::NotValidPe;
    report.problemMessage = report.fileName + " is not a valid PE file: " + image.error;
    return false;
  }
  // Handed over only once the image has proved valid, so on every false return the caller's
  // contents are untouched.
  library = std::move(image.contents);
  return true;
}

// Step 2b: the DLLs it needs, from its import tables, before anything is
// loaded, so that a library Windows refuses comes with the reason.
void checkDependencies(const std::wstring &path, const PeContents &library, CheckReport &report) {
  if (report.libraryMachine != report.programMachine)
    return; // the program cannot load it at all; its DLLs are not the question
  report.dependencies = CheckDependencies(library, report.fileName, DependencySearchFor(path));
}

// Step 3: the calls, when the program could make them.
void callEntries(const CheckOptions &options, const std::wstring &path, CheckReport &report) {
  // The obstacles are tested in a fixed order and the first one decides both state and note: a
  // library of the other architecture is reported as such even with --no-call.
  if (report.libraryMachine != report.programMachine) {
    report.calls = CallsState::ArchitectureMismatch;
    report.callsNote = "not made: " + ArchitectureSentence(report);
    return;
  }
  if (!options.call) {
    report.calls = CallsState::NotRequested;
    report.callsNote = "not made (--no-call)";
    return;
  }
  if (!namedRotorDll(path)) {
    report.calls = CallsState::NotNamedRotor;
    report.callsNote = "not made: TessarinTest loads only a file named rotor.dll and would not "
                       "load " +
                       report.fileName +
                       "; rename or copy it to rotor.dll to have its "
                       "entries called";
    return;
  }
  // Only exact matches are called. They are gathered in row order, which the loop that hands out
  // the outcomes depends on.
  std::vector<RotorEntry> found;
  for (const EntryRow &row : report.rows)
    if (row.verdict.status == ExportStatus::Exact)
      found.push_back(row.verdict.entry);
  CallsInChildren calls = CallCases(path, StartCalls(found), CallsFor::Check,
                                    options.timeoutSeconds, *options.host, options.settleSeconds);
  // Taken before the load error is looked at, so that this output is kept even when the library
  // did not load.
  report.outputOutsideCalls = std::move(calls.outputOutsideCalls);
  if (!calls.loadError.empty()) {
    report.calls = CallsState::LoadFailed;
    report.callsNote =
        "not made: " + calls.loadError + LoadFailureHint(calls.loadErrorCode, report);
    return;
  }
  if (!calls.startupChange.empty())
    report.notes.push_back(calls.startupChange);
  report.notes.insert(report.notes.end(), calls.notes.begin(), calls.notes.end());
  report.hostFindings = std::move(calls.hostFindings);
  report.calls = CallsState::Made;
  report.callsNote = SampleArguments();
  // The window's host is its own: the note names only another.
  if (options.host != &DefaultFloatingPointHost)
    report.callsNote = "made under the " + std::string(options.host->name) +
                       " host's floating-point control (" + HostControlText(*options.host) +
                       ", set before the library was loaded)," +
                       report.callsNote.substr(std::string_view("made").size());
  // Advances only on exact rows, retracing how found was filled: with rows exact, missing, exact,
  // the first takes outcomes[0] and the third outcomes[1]. This needs one outcome per entry found,
  // in the same order.
  std::size_t next = 0;
  for (EntryRow &row : report.rows) {
    if (row.verdict.status == ExportStatus::Exact)
      row.call = std::move(calls.outcomes[next++]);
    else
      row.call.message = "the program would not find it";
  }
}

} // namespace

CheckReport RunCheck(const CheckOptions &options) {
  CheckReport report;
  // A default for reports that end before a file is located; locate overwrites it with the real
  // name.
  report.fileName = "rotor.dll";
  report.programMachine = ProgramMachine;
  report.host = options.host->name;
  std::wstring path;
  PeContents library;
  // The short circuit keeps readTables from running on an empty path. Either failure has already
  // put its problem and message in the report.
  if (!locate(options, report, path) || !readTables(path, report, library))
    return report;
  report.libraryMachine = library.machineCode;
  // The tool lies beside its edition's program, so its folder is the program's.
  if (report.libraryMachine != report.programMachine)
    report.otherEdition = FindEditionFor(ProgramFolder(), report.libraryMachine);
  if (!library.isDll)
    report.notes.push_back(report.fileName + " is marked as a program, not a library (DLL)");
  if (options.path)
    noteWhatTheProgramLoads(path, report);
  // One row per known entry, found or not, with an empty call for now. callEntries reads these
  // verdicts to choose its calls, so the rows must be there first.
  for (const RotorEntry &entry : RotorEntries)
    report.rows.push_back({CheckEntry(entry, library.exports.names), {}});
  // Comes before the calls because callEntries passes the report to LoadFailureHint when a load
  // fails, and by then the dependencies must be filled in.
  checkDependencies(path, library, report);
  callEntries(options, path, report);
  return report;
}
