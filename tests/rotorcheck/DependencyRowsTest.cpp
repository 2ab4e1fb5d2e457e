// rotorcheck.exe on rotor libraries that need DLLs the machine lacks, or
// lacks in the right form: the dependency rows, their fixes, the JSON and
// the JUnit report, read back with an XML parser.
#include "RotorFixture.h"
#include "RunRotorcheck.h"
#include "XmlTree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The UTF-8 bytes of U+2192 with a space on each side, spelled as escapes so that the text does
// not depend on the character set the compiler assumes for the source.
constexpr const char *Arrow = " \xE2\x86\x92 ";
// Both names follow from the pointer size of this test program, so the tests expect a tool of the
// same architecture.
constexpr const char *ownBits = sizeof(void *) == 8 ? "64-bit" : "32-bit";
constexpr const char *otherBits = sizeof(void *) == 8 ? "32-bit" : "64-bit";

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

fs::path fixtureLibrary(const wchar_t *name) {
  return fs::path(FixtureDirectory(name)) / L"rotor.dll";
}

// Builds the start of a two-line row: the label padded to 19 columns, the finding, then "fix: "
// indented by the same 19. "Dependency" gets 9 spaces and "Delay-loaded" 7. A label must not be
// longer than 19 characters, since the subtraction is unsigned. The result ends after "fix: " so
// that the caller can append the advice, or only its beginning.
std::string row(const std::string &label, const std::string &finding) {
  return label + std::string(19 - label.size(), ' ') + finding + "\n" + std::string(19, ' ') +
         "fix: ";
}

// dep_otherarch's rcarch.dll is a library of the other architecture, put
// beside a copy of it by the test.
class OtherArchitectureCase {
public:
  // Puts the library into a folder of its own first, then the other architecture's rotor.dll
  // beside it under the name rcarch.dll. When that build does not exist the second copy is left
  // out and ready() returns false. A copy that fails throws out of the constructor.
  OtherArchitectureCase() {
    fs::copy_file(fixtureLibrary(L"dep_otherarch"), library());
    if (fs::exists(TT_OTHER_ARCH_ROTOR))
      fs::copy_file(TT_OTHER_ARCH_ROTOR, folder_.path() / L"rcarch.dll");
  }
  fs::path library() const { return folder_.path() / L"rotor.dll"; }
  // Ask this before running the tool: without rcarch.dll the row would report a missing DLL and
  // not one of the wrong architecture.
  bool ready() const { return fs::exists(folder_.path() / L"rcarch.dll"); }

private:
  TempFolder folder_;
};

// One library and the pieces of output expected for it. The pieces are looked for one by one
// anywhere in the output, so their order is not checked. The exit status is not a field because it
// is 1 for each of these cases, the delay-loaded warning included.
struct DependencyCase {
  const wchar_t *fixture; // or null for the other-architecture case
  std::vector<std::string> text;
  std::vector<std::string> json;
};

std::vector<DependencyCase> cases(const fs::path &otherArchitecture) {
  // In dep_missing both absent DLLs get a row, while Windows itself reports a single error 126. In
  // dep_chain the importer is rchelper.dll, not rotor.dll, so the chain has three names. dep_delay
  // still loads and has its entries called, because a delay-loaded DLL is needed only at the first
  // call into it.
  return {
      {L"dep_missing",
       {row("Dependency", std::string("rotor.dll") + Arrow + "VCRUNTIME140D.dll: not found") +
            "VCRUNTIME140D.dll is a debug run-time of Visual C++, which only a Visual Studio "
            "installation holds: build the library in its Release configuration",
        row("Dependency", std::string("rotor.dll") + Arrow + "rcown.dll: not found") +
            "put rcown.dll beside the program (TessarinTest.exe) or in a folder on PATH\n",
        "error 126", "(the dependency rows above say why)",
        "Result: 2 dependency problems; TessarinTest cannot load rotor.dll (exit status 1)"},
       {"{\"kind\":\"missing\",\"severity\":\"error\",\"delay_loaded\":false,\"chain\":["
        "\"rotor.dll\",\"VCRUNTIME140D.dll\"],\"dll\":\"VCRUNTIME140D.dll\",\"importer\":"
        "\"rotor.dll\",\"functions\":[],\"found_at\":null,\"message\":\"not found\"",
        "\"calls\":\"load_failed\""}},
      {L"dep_chain",
       {row("Dependency",
            std::string("rotor.dll") + Arrow + "rchelper.dll" + Arrow + "rcgone.dll: not found") +
            "put rcgone.dll beside the program",
        "error 126"},
       {"\"chain\":[\"rotor.dll\",\"rchelper.dll\",\"rcgone.dll\"]",
        "\"importer\":\"rchelper.dll\""}},
      {L"dep_nofunc",
       {std::string("Dependency         rotor.dll") + Arrow + "rcpart.dll: rcpart.dll (",
        "dep_nofunc\\rcpart.dll) does not export rcAbsent, which rotor.dll imports\n" +
            std::string(19, ' ') +
            "fix: use the rcpart.dll that rotor.dll was built against (put it beside the "
            "program), or build rotor.dll against this one"},
       {"\"kind\":\"missing_function\"", "\"functions\":[\"rcAbsent\"]"}},
      {nullptr,
       {row("Dependency",
            std::string("rotor.dll") + Arrow + "rcarch.dll: found only as " + otherBits + ", at " +
                (otherArchitecture.parent_path() / "rcarch.dll").string() + " (beside rotor.dll)") +
        "put the " + ownBits +
        " build of rcarch.dll beside the program (TessarinTest.exe) "
        "instead"},
       {"\"kind\":\"other_architecture\""}},
      {L"dep_delay",
       {row("Delay-loaded", std::string("rotor.dll") + Arrow +
                                "rclazy.dll (delay-loaded): not found; needed only when a "
                                "function of it is first called") +
            "put rclazy.dll beside the program",
        // it loads, and its entries are called
        "call Multiply(123.456, 456.789): ebResult shows \"56393.342784\"",
        "Result: 1 dependency problem (exit status 1)"},
       {"\"severity\":\"warning\",\"delay_loaded\":true", "\"calls\":\"made\""}},
  };
}

// Runs the tool twice on one library, once for the text and once for the JSON, and expects status
// 1 from both. A piece that is lacking is printed with the whole output, and the trace names the
// library, since the callers loop over several.
void expectRowsAndJson(const fs::path &library, const DependencyCase &c) {
  SCOPED_TRACE(library.string());
  const RotorcheckRun text = RunRotorcheck({library.wstring()});
  EXPECT_EQ(text.exitStatus, 1) << text.output;
  for (const std::string &part : c.text)
    EXPECT_TRUE(contains(text.output, part)) << "lacks: " << part << "\n" << text.output;
  const RotorcheckRun json = RunRotorcheck({L"--json", library.wstring()});
  EXPECT_EQ(json.exitStatus, 1);
  for (const std::string &part : c.json)
    EXPECT_TRUE(contains(json.output, part)) << "lacks: " << part << "\n" << json.output;
}

TEST(DependencyRows, EachMissingOrWrongDllIsNamedWithItsFix) {
  // The empty path is enough here because the one case that uses it has no fixture and is skipped
  // by the check below.
  for (const DependencyCase &c : cases({}))
    if (c.fixture != nullptr)
      expectRowsAndJson(fixtureLibrary(c.fixture), c);
}

TEST(DependencyRows, DllOfTheOtherArchitectureIsNamedWithWhereItLies) {
  const OtherArchitectureCase other;
  if (!other.ready())
    GTEST_SKIP() << "no library of the other architecture at " << TT_OTHER_ARCH_ROTOR;
  // The path has to come from this very object, as the expected row names the folder into which
  // rcarch.dll was copied.
  for (const DependencyCase &c : cases(other.library()))
    if (c.fixture == nullptr)
      expectRowsAndJson(other.library(), c);
}

TEST(DependencyRows, LibraryNeedingOnlyWhatIsThereSaysSo) {
  const RotorcheckRun run = RunRotorcheck({fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  // The counterpart to the failing cases: the line ends at the open bracket because the number of
  // DLLs found is left open. KERNEL32.dll must be among the names that follow.
  EXPECT_TRUE(contains(run.output, "\nDependencies: all found (")) << run.output;
  EXPECT_TRUE(contains(run.output, "KERNEL32.dll")) << run.output;
  const RotorcheckRun json = RunRotorcheck({L"--json", fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_TRUE(contains(json.output, "\"findings\":[]}")) << json.output;
}

std::string readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the tool or
// a later readFile() sees the complete contents.
void writeFile(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads four bytes, lowest first, as PE files store them: 00 00 FF 7F gives 0x7FFF0000. at()
// throws when the offset lies beyond the end. The cast to unsigned char keeps bytes from 0x80 up
// from being sign-extended into the higher bits.
std::uint32_t get32(const std::string &bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= std::uint32_t{static_cast<unsigned char>(bytes.at(at + i))} << (8 * i);
  return value;
}

// The reverse of get32: overwrites four bytes in place, lowest first, so the length of the file
// and the offsets in it stay as they were.
void put32(std::string &bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

// The file offset of data directory `index`'s first byte, through the
// section that holds it.
std::size_t directoryInFile(const std::string &bytes, unsigned index) {
  // The four bytes at 0x3C give the offset of the "PE\0\0" signature; the file header starts after
  // its 4 bytes and is 20 bytes long.
  const std::size_t fileHeader = get32(bytes, 0x3C) + 4;
  const std::size_t optional = fileHeader + 20;
  // The first two bytes of the optional header tell the formats apart, hence the mask on a
  // four-byte read: 0x20B marks PE32+, the 64-bit form.
  const bool pe32plus = (get32(bytes, optional) & 0xFFFF) == 0x20B;
  // The directory table starts 112 bytes into the optional header in PE32+ and 96 in PE32, with 8
  // bytes per entry. Directory 1 of a 64-bit file is thus at 112 + 8 = 120. Only the address is
  // read here, not the size after it.
  const std::uint32_t rva = get32(bytes, optional + (pe32plus ? 112 : 96) + 8 * index);
  // The section table follows the optional header, whose size is the 16-bit field at offset 16 of
  // the file header.
  const std::size_t sections = optional + (get32(bytes, fileHeader + 16) & 0xFFFF);
  // The number of sections is the upper half of the file header's first four bytes; the lower half
  // is the machine type.
  for (unsigned i = 0; i < (get32(bytes, fileHeader) >> 16); ++i) {
    const std::size_t header = sections + 40 * i;
    const std::uint32_t start = get32(bytes, header + 12), size = get32(bytes, header + 16);
    // The first comparison has to come before the subtraction, which would wrap around for an
    // address below the section. The size is that of the section's data in the file, so a match
    // has a file offset. With a section at 0x2000 whose data starts at 0x1200 in the file, address
    // 0x2050 becomes 0x1250.
    if (rva >= start && rva - start < size)
      return rva - start + get32(bytes, header + 20);
  }
  // A library without the directory has address 0 there, which is below its sections, and ends
  // here too. The exception fails the test before a wrong byte is changed.
  throw std::runtime_error("no section holds directory " + std::to_string(index));
}

// Points the first import descriptor's DLL name outside the file.
void spoilImportTable(const fs::path &dll) {
  std::string bytes = readFile(dll);
  // Directory 1 is the import table and the name's address is at offset 12 of a descriptor. The
  // value comes back in the expected message as "RVA 0x7fff0000".
  put32(bytes, directoryInFile(bytes, 1) + 12, 0x7FFF0000);
  writeFile(dll, bytes);
}

// Points the DLL name of the second delay-load descriptor, beyond the
// directory's size, outside the file.
void spoilSecondDelayDescriptor(const fs::path &dll) {
  std::string bytes = readFile(dll);
  // Directory 13 is the delay-load table. Its descriptors are 32 bytes long with the name's
  // address at offset 4, so 32 + 4 reaches the name of the second one.
  put32(bytes, directoryInFile(bytes, 13) + 32 + 4, 0x7FFF0000);
  writeFile(dll, bytes);
}

// Gives the export table a count of functions no library has.
void spoilExportTable(const fs::path &dll) {
  std::string bytes = readFile(dll);
  // Directory 0 is the export table, with the number of functions at offset 20. 0xFFFFFFF0 is the
  // 4294967280 that the expected message quotes.
  put32(bytes, directoryInFile(bytes, 0) + 20, 0xFFFFFFF0);
  writeFile(dll, bytes);
}

// Copies the files of fixture `name` into `folder`; its rotor.dll there.
fs::path copyFixture(const wchar_t *name, const fs::path &folder) {
  // The spoil functions rewrite files in place, so they must be given such a copy and never the
  // fixture, which other cases share. The fixture's folder must hold plain files only, and none of
  // their names may exist in the target, or copy_file throws.
  for (const fs::directory_entry &file : fs::directory_iterator(FixtureDirectory(name)))
    fs::copy_file(file.path(), folder / file.path().filename());
  return folder / L"rotor.dll";
}

// "rchelper.dll" with its "e" as the byte 0xE9, as the loader reads it: in
// the system's ANSI code page (é in most of them). Empty when that byte
// stands for no character there.
std::wstring ansiHelperName() {
  const char name[] = "rchelp\xE9r.dll";
  wchar_t wide[32] = {};
  // The length -1 includes the terminating null, so a success gives at least 1 and leaves the
  // buffer terminated. With MB_ERR_INVALID_CHARS a byte that has no character makes the call
  // return 0 instead of putting a substitute in its place.
  const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide, 32);
  return length > 0 ? std::wstring(wide) : std::wstring();
}

// The expected pieces are byte strings compared with the tool's output, so a name with a character
// beyond ASCII has to be given in UTF-8. The path does the conversion, and its char8_t result is
// copied into a plain string.
std::string utf8(const std::wstring &text) {
  const fs::path path(text);
  const std::u8string bytes = path.u8string();
  return std::string(bytes.begin(), bytes.end());
}

// dep_chain's rotor.dll made to import "rchelp\xE9r.dll" (the same length as
// "rchelper.dll"), with the helper beside it by that name or not at all.
fs::path ansiNamedHelper(const fs::path &folder, bool helperThere) {
  const fs::path library = copyFixture(L"dep_chain", folder);
  std::string bytes = readFile(library);
  // The search takes 13 bytes, the 12 of the name and its terminating null, so it finds the
  // complete name and not the beginning of a longer one.
  const std::size_t at = bytes.find(std::string("rchelper.dll\0", 13));
  // Index 6 is the second "e", after the six letters of "rchelp". One byte replaces one byte, so
  // nothing else in the file moves.
  bytes.at(at + 6) = '\xE9';
  writeFile(library, bytes);
  // A renamed helper still needs rcgone.dll, so the row then runs through it to that DLL. A
  // removed helper is itself the one not found. Renaming needs ansiHelperName() to be non-empty,
  // which the test asserts before it builds the cases.
  if (helperThere)
    fs::rename(folder / L"rchelper.dll", folder / ansiHelperName());
  else
    fs::remove(folder / L"rchelper.dll");
  return library;
}

// A library that the loader refuses, or resolves differently from the
// names in its import tables, and what rotorcheck says of it.
struct LoaderCase {
  const char *name;
  // Called by the test once the case has its folder, so files are copied and damaged only when
  // their case runs. It returns the path to hand to the tool.
  std::function<fs::path(const fs::path &folder)> library; // made in `folder`
  // Expected from both the text run and the JSON run, though the second makes no calls. It is 2
  // when rotor.dll itself cannot be read as a PE file and 1 when the trouble lies in a DLL it
  // needs.
  int exitStatus;
  std::vector<std::string> text;
  std::vector<std::string> json = {};
  std::vector<std::string> absent = {}; // what the text must not say
};

std::vector<LoaderCase> loaderCases() {
  const std::string to = Arrow;
  // Ties the advice to the line directly before it. The 19 spaces are the label column that row()
  // uses.
  const std::string fixOf = "\n" + std::string(19, ' ') + "fix: ";
  // Cases that need a fixture as it stands ignore the folder and return the shared library. Those
  // that remove, damage or add a file work on a copy in the folder.
  return {
      {"a function of a system DLL that this Windows lacks",
       [](const fs::path &) { return fixtureLibrary(L"dep_newer_windows"); },
       1,
       {"Dependency         rotor.dll" + to + "KERNEL32.dll: KERNEL32.dll (",
        ") does not export rcFunctionOfANewerWindows, which rotor.dll imports; this runs under "
        "Wine ",
        ", whose system DLLs stand in for Windows' own and may lack functions that Windows has" +
            fixOf +
            "rotor.dll was built for a newer Windows than this one: build it for the oldest "
            "Windows it must run on",
        "Result: 1 dependency problem"},
       {"\"kind\":\"missing_function\"", "\"functions\":[\"rcFunctionOfANewerWindows\"]"}},
      {"an import by ordinal that the DLL lacks",
       [](const fs::path &) { return fixtureLibrary(L"dep_ordinal"); },
       1,
       {"rotor.dll" + to + "rcord.dll: rcord.dll (",
        "dep_ordinal\\rcord.dll) does not export ordinal 40, which rotor.dll imports"},
       {"\"functions\":[\"ordinal 40\"]"}},
      {"exports forwarded to an absent DLL and along a chain to a function that is not there",
       [](const fs::path &) { return fixtureLibrary(L"dep_forward"); },
       1,
       {"Dependency         rotor.dll" + to + "rcfwd.dll" + to +
            "rcfwdgone.dll: not found (rcfwd.dll forwards rcFwdGone to it)" + fixOf +
            "put rcfwdgone.dll beside the program",
        "Dependency         rotor.dll" + to + "rcfwd.dll" + to + "rcfwdmid.dll" + to +
            "rcfwdend.dll: rcfwdend.dll (",
        "rcfwdend.dll) does not export rcEnd (rcfwdmid.dll forwards rcMid to it)",
        "Result: 2 dependency problems"},
       // the function's name alone, where a name belongs
       {"\"chain\":[\"rotor.dll\",\"rcfwd.dll\",\"rcfwdgone.dll\"]", "\"functions\":[\"rcEnd\"]"}},
      {"thirty functions one DLL lacks, in one row",
       [](const fs::path &) { return fixtureLibrary(L"dep_many"); },
       1,
       {"rcmany.dll) does not export 30 functions, which rotor.dll imports: rcMany1, rcMany10, ",
        "Result: 1 dependency problem"}},
      {"a name without extension, completed by the loader",
       [](const fs::path &) { return fixtureLibrary(L"dep_noext"); },
       0,
       {"Dependencies: all found (", "rcnoext", "Result: all six entries are exported exactly"}},
      {"a name without extension, absent",
       [](const fs::path &folder) {
         const fs::path library = copyFixture(L"dep_noext", folder);
         // The import says "rcnoext" without an extension. With the file gone, the row must keep
         // the name as imported and add the one that was searched for, rcnoext.dll.
         fs::remove(folder / L"rcnoext.dll");
         return library;
       },
       1,
       {"Dependency         rotor.dll" + to + "rcnoext: not found (searched as rcnoext.dll)" +
        fixOf + "put rcnoext.dll beside the program"}},
      {"a damaged import table in the library",
       [](const fs::path &folder) {
         const fs::path library = copyFixture(L"rc_exact", folder);
         // The damage is in rotor.dll itself, so nothing can be said of its dependencies or calls:
         // both words are in the list of what must not appear.
         spoilImportTable(library);
         return library;
       },
       2,
       {"rotor.dll is not a valid PE file: its import table is damaged at file offset 0x",
        " (descriptor 1): the name of imported DLL 1 points outside every section (RVA "
        "0x7fff0000)\nResult: nothing checked (exit status 2)"},
       {"\"problem\":\"not_valid_pe\""},
       {"Calls:", "Dependenc"}},
      {"a damaged export table in the library",
       [](const fs::path &folder) {
         const fs::path library = copyFixture(L"rc_exact", folder);
         spoilExportTable(library);
         return library;
       },
       2,
       {"rotor.dll is not a valid PE file: its export table claims 4294967280 functions"},
       {},
       {"Calls:"}},
      {"a damaged import table in a dependency",
       [](const fs::path &folder) {
         const fs::path library = copyFixture(L"dep_chain", folder);
         // Here rotor.dll stays whole and only its helper is damaged, so the tool still reports
         // rows and ends with 1. The DLL is there, and the row must not call it "not found".
         spoilImportTable(folder / L"rchelper.dll");
         return library;
       },
       1,
       {"Dependency         rotor.dll" + to + "rchelper.dll: not a valid image, at ",
        "rchelper.dll (beside rotor.dll): its import table is damaged at file offset 0x",
        "; Windows refuses it (error 193, \"not a valid Win32 application\")" + fixOf + "replace "},
       {"\"kind\":\"not_valid_image\""},
       {": not found"}},
      {"a text file by the dependency's name",
       [](const fs::path &folder) {
         const fs::path library = copyFixture(L"dep_chain", folder);
         writeFile(folder / L"rchelper.dll", "not a library\n");
         return library;
       },
       1,
       {"rotor.dll" + to + "rchelper.dll: not a valid image, at ",
        "rchelper.dll (beside rotor.dll): it does not start with \"MZ\"; Windows refuses it "
        "(error 193"},
       {},
       {": not found"}},
      {"a truncated dependency",
       [](const fs::path &folder) {
         const fs::path library = copyFixture(L"dep_chain", folder);
         const std::string bytes = readFile(folder / L"rchelper.dll");
         // Half of the file keeps the "MZ" at its start, so this case gets past the check that
         // stops the text file and has to be recognized by its length.
         writeFile(folder / L"rchelper.dll", bytes.substr(0, bytes.size() / 2));
         return library;
       },
       1,
       {"rotor.dll" + to + "rchelper.dll: not a valid image, at ", "(the file is truncated)"},
       {},
       {": not found"}},
      {"a second delay-load descriptor beyond the directory's size, its DLL absent",
       [](const fs::path &) { return fixtureLibrary(L"dep_delay2"); },
       1,
       {"Delay-loaded       rotor.dll" + to +
            "rcdl2.dll (delay-loaded): not found; needed only when a function of it is first "
            "called" +
            fixOf + "put rcdl2.dll beside the program",
        // the entry that needs it faults, the others return
        "call getAzimuth(): FAULT: The entry needed the DLL ",
        ", which could not be loaded (exception C06D007E)",
        "call ANDER(true, true): ledResult is on", "Result: 1 call failed; 1 dependency problem"},
       {"\"dll\":\"rcdl2.dll\"", "\"severity\":\"warning\"", "\"loads_ok\":true"},
       {"rclazy.dll (delay-loaded)"}},
      {"a damaged second delay-load descriptor beyond the directory's size",
       [](const fs::path &folder) {
         const fs::path library = copyFixture(L"dep_delay2", folder);
         // The first descriptor is left whole, so the message has to name descriptor 2. A reader
         // that trusted the directory's size would stop before it and see no damage.
         spoilSecondDelayDescriptor(library);
         return library;
       },
       2,
       {"rotor.dll is not a valid PE file: its delay-load import table is damaged at file offset "
        "0x",
        " (descriptor 2): the name of imported DLL ",
        " points outside every section (RVA 0x7fff0000)\nResult: nothing checked (exit status 2)"},
       {"\"problem\":\"not_valid_pe\""},
       {"Calls:"}},
      {"a copy of a system DLL beside the library, lacking what the library imports",
       [](const fs::path &folder) {
         const fs::path library = copyFixture(L"rc_exact", folder);
         // A DLL that lacks the functions rotor.dll imports takes the name msvcrt.dll beside it.
         // The advice must be to remove it; the usual advice to rebuild against the DLL that was
         // found would be wrong here and is listed as absent.
         fs::copy_file(fs::path(FixtureDirectory(L"dep_sysdmg_dll")) / L"rcsysdmg.dll",
                       folder / L"msvcrt.dll");
         return library;
       },
       1,
       {"Dependency         rotor.dll" + to + "msvcrt.dll: msvcrt.dll (", fixOf + "remove ",
        "msvcrt.dll (beside rotor.dll): it has the name of the system's own msvcrt.dll (",
        "), which the loader then passes over; a DLL of the library's own needs a name of its "
        "own"},
       {"\"kind\":\"missing_function\""},
       {"against this one", "that msvcrt.dll was built against"}},
      {"a name in the ANSI code page, present",
       [](const fs::path &folder) { return ansiNamedHelper(folder, true); },
       1,
       {"Dependency         rotor.dll" + to + utf8(ansiHelperName()) + to +
        "rcgone.dll: not found"}},
      {"a name in the ANSI code page, absent",
       [](const fs::path &folder) { return ansiNamedHelper(folder, false); },
       1,
       {"Dependency         rotor.dll" + to + utf8(ansiHelperName()) + ": not found" + fixOf +
        "put " + utf8(ansiHelperName()) +
        " beside the program (TessarinTest.exe) or in a folder "
        "on PATH; better, give " +
        utf8(ansiHelperName()) +
        " an ASCII name: the loader reads import names in the system's ANSI code page"}},
  };
}

TEST(DependencyRows, WhatTheLoaderRefusesIsNamedWithItsFix) {
  // Has to come before loaderCases(), whose last two cases put this name into their expected text
  // and into file names.
  ASSERT_FALSE(ansiHelperName().empty())
      << "byte 0xE9 stands for no character in code page " << GetACP();
  for (const LoaderCase &c : loaderCases()) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps a damaged or renamed DLL from being found by the next one.
    const TempFolder folder;
    const fs::path library = c.library(folder.path());
    const RotorcheckRun text = RunRotorcheck({library.wstring()});
    EXPECT_EQ(text.exitStatus, c.exitStatus) << text.output;
    for (const std::string &part : c.text)
      EXPECT_TRUE(contains(text.output, part)) << "lacks: " << part << "\n" << text.output;
    for (const std::string &part : c.absent)
      EXPECT_FALSE(contains(text.output, part)) << "says: " << part << "\n" << text.output;
    // This run makes no calls, so the JSON pieces and the status must follow from reading the
    // files and from the loading check alone.
    const RotorcheckRun json = RunRotorcheck({L"--json", L"--no-call", library.wstring()});
    EXPECT_EQ(json.exitStatus, c.exitStatus) << json.output;
    for (const std::string &part : c.json)
      EXPECT_TRUE(contains(json.output, part)) << "lacks: " << part << "\n" << json.output;
  }
}

// The three Windows functions passed in share this signature. On success they return the length
// without the terminating null, which is the length the string is built with.
std::wstring windowsFolder(UINT(WINAPI *query)(LPWSTR, UINT)) {
  wchar_t folder[MAX_PATH];
  const UINT length = query(folder, MAX_PATH);
  return std::wstring(folder, length);
}

// Files put into the system's own folders for one case, taken out again.
class PlacedFiles {
public:
  // Use it only for names that are not in the folder already: the write replaces what it finds
  // there, and the destructor removes the file without restoring anything.
  void Put(const fs::path &path, const std::string &bytes) {
    writeFile(path, bytes);
    placed_.push_back(path);
  }
  ~PlacedFiles() {
    // The overload with an error code does not throw, so one file that cannot be removed neither
    // ends the program from a destructor nor keeps the others from being tried.
    std::error_code ignored;
    for (const fs::path &path : placed_)
      fs::remove(path, ignored);
  }

private:
  std::vector<fs::path> placed_;
};

// The loader takes the first rcsysdmg.dll it finds, in the system folder
// (searched before the Windows folder and PATH), and stops there: a damaged
// one refuses the library, whether or not a good one lies further on.
TEST(DependencyRows, DamagedFileInTheSystemFolderStopsTheSearch) {
  // Written through the system folder this process sees; named as the
  // tool names it (SysWOW64 for a 32-bit process on 64-bit Windows).
  const fs::path system = windowsFolder(GetSystemDirectoryW) + L"\\rcsysdmg.dll";
  // In a 32-bit process on 64-bit Windows the system folder's path is redirected to SysWOW64. The
  // file is written through the first path and expected in the output under the second.
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  const fs::path systemAsNamed =
      wow64 ? fs::path(windowsFolder(GetSystemWow64DirectoryW) + L"\\rcsysdmg.dll") : system;
  const fs::path windows = windowsFolder(GetWindowsDirectoryW) + L"\\rcsysdmg.dll";
  const std::string good =
      readFile(fs::path(FixtureDirectory(L"dep_sysdmg_dll")) / L"rcsysdmg.dll");
  // The truncated cases take half of these bytes. If the fixture were missing they would be empty
  // files and test something else, so the test stops here.
  ASSERT_FALSE(good.empty());
  const std::wstring none = FixtureDirectory(L"none");
  // The good copy in the Windows folder lies further along the search path. The cases come with
  // and without it, and the outcome must be the same. The path field becomes the third of the
  // run's settings below.
  const struct {
    const char *name;
    std::string damaged;
    bool goodInWindowsFolder;
    std::wstring path; // empty: the tests' own
    const char *why;
  } cases[] = {
      {"a text file, a good copy in the Windows folder",
       "not a library\n",
       true,
       {},
       "it does not start with \"MZ\""},
      {"a truncated copy, a good one in the Windows folder",
       good.substr(0, good.size() / 2),
       true,
       {},
       "(the file is truncated)"},
      {"a text file alone, PATH cleared", "not a library\n", false, none,
       "it does not start with \"MZ\""},
      {"a truncated copy alone, PATH cleared", good.substr(0, good.size() / 2), false, none,
       "(the file is truncated)"},
  };
  const std::string library = fixtureLibrary(L"dep_sysdmg").string();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one pass of the loop, so both files are gone before the next case writes its own.
    PlacedFiles placed;
    placed.Put(system, c.damaged);
    if (c.goodInWindowsFolder)
      placed.Put(windows, good);
    // The row, then why the file is no image.
    const std::string row = std::string("Dependency         rotor.dll") + Arrow +
                            "rcsysdmg.dll: not a valid image, at " + systemAsNamed.string() +
                            " (the system folder): ";
    const std::string why =
        std::string(c.why) + "; Windows refuses it (error 193, \"not a valid Win32 application\")";
    // First with --no-call, then with calls. The finding must be the same, as it comes from
    // reading the file and not from a failed load.
    for (const bool call : {false, true}) {
      std::vector<std::wstring> arguments{fs::path(library).wstring()};
      if (!call)
        arguments.insert(arguments.begin(), L"--no-call");
      const RotorcheckRun run = RunRotorcheck(arguments, {{}, {}, c.path});
      EXPECT_EQ(run.exitStatus, 1) << run.output;
      EXPECT_TRUE(contains(run.output, row)) << run.output;
      EXPECT_TRUE(contains(run.output, why)) << run.output;
      EXPECT_FALSE(contains(run.output, "all found")) << run.output;
      EXPECT_FALSE(contains(run.output, "MinGW")) << run.output;
      // The remark belongs to the report of a failed load, so it appears exactly when calls were
      // asked for.
      EXPECT_EQ(contains(run.output, "(the dependency rows above say why)"), call) << run.output;
    }
    const RotorcheckRun json =
        RunRotorcheck({L"--json", L"--no-call", fs::path(library).wstring()}, {{}, {}, c.path});
    EXPECT_EQ(json.exitStatus, 1);
    EXPECT_TRUE(contains(json.output, "\"kind\":\"not_valid_image\",\"severity\":\"error\""))
        << json.output;
    // The library is reported as not loadable although --no-call is given, so the verdict does not
    // depend on a call being tried.
    EXPECT_TRUE(contains(json.output, "\"loads_ok\":false,\"exit_status\":1}")) << json.output;
  }
}

XmlElement parse(const std::string &document) {
  // The span only views the string's bytes, so the string has to outlive the parsing; both are
  // over within this statement.
  return ParseXml(std::as_bytes(std::span(document.data(), document.size())));
}

// Counts test cases that hold at least one failure, not the failures: a case with two adds 1. This
// is compared with the "failures" attribute, so the report's total is checked against its
// contents.
std::size_t failed(const XmlElement &suite) {
  std::size_t count = 0;
  for (const XmlElement *test : suite.Children(L"", L"testcase"))
    count += test->Children(L"", L"failure").empty() ? 0 : 1;
  return count;
}

struct JunitCase {
  const wchar_t *fixture;
  int exitStatus;
  std::size_t failures;
  // Empty means that the load case must pass. Otherwise it is compared with the start of the
  // message only, so the text after it may vary.
  std::wstring loadFailure; // the start of the load test case's failure message, if any
  std::vector<std::wstring> loadDetails = {};
  // One case for loading and six for the entries.
  std::size_t tests = 7; // one more for the delay-loaded DLLs of a library that has some
};

// rc_decorated loads, yet fails for all six entries. rc_refuses and dep_missing fail at loading
// and still count 1, not 7: the entries are not counted as failures of their own. The two DLLs
// that dep_missing lacks are both told in the text of that one failure.
const JunitCase JunitCases[] = {
    {L"rc_exact", 0, 0, L""},
    {L"rc_decorated", 1, 6, L""},
    {L"rc_fault", 1, 1, L""},
    {L"rc_refuses", 1, 1, L"not made: Windows could not load it: error 1114"},
    {L"dep_missing",
     1,
     1,
     L"rotor.dll \u2192 ",
     {L"rotor.dll \u2192 VCRUNTIME140D.dll: not found",
      L"fix: VCRUNTIME140D.dll is a debug run-time", L"rotor.dll \u2192 rcown.dll: not found",
      L"fix: put rcown.dll beside the program", L"not made: Windows could not load it: error 126"}},
    // Windows loads it: the delay-loaded DLLs' own case fails, not the load's.
    {L"dep_delay", 1, 1, L"", {}, 8},
};

TEST(DependencyRows, JunitReportHoldsOneCasePerEntryAndOneForLoading) {
  const TempFolder folder;
  for (const JunitCase &c : JunitCases) {
    SCOPED_TRACE(fs::path(c.fixture).string());
    const fs::path report = folder.path() / (std::wstring(c.fixture) + L".xml");
    const RotorcheckRun run =
        RunRotorcheck({L"--junit", report.wstring(), fixtureLibrary(c.fixture).wstring()});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output;
    const XmlElement root = parse(readFile(report));
    EXPECT_EQ(root.localName, L"testsuites");
    const auto suites = root.Children(L"", L"testsuite");
    // An assertion that ends the test, as the next line takes the first suite.
    ASSERT_EQ(suites.size(), 1u);
    const XmlElement &suite = *suites[0];
    const auto tests = suite.Children(L"", L"testcase");
    // Also ends the test on a mismatch, because positions 0, 1 and 6 are read below without a
    // check.
    ASSERT_EQ(tests.size(), c.tests);
    EXPECT_EQ(suite.attributes.at(L"tests"), std::to_wstring(c.tests));
    EXPECT_EQ(suite.attributes.at(L"failures"), std::to_wstring(c.failures));
    // The report has a single suite, so the root's total equals the suite's.
    EXPECT_EQ(root.attributes.at(L"failures"), std::to_wstring(c.failures));
    EXPECT_EQ(failed(suite), c.failures);
    EXPECT_EQ(tests[0]->attributes.at(L"name"), L"rotor.dll loads");
    const auto loadFailure = tests[0]->Children(L"", L"failure");
    EXPECT_EQ(loadFailure.empty(), c.loadFailure.empty());
    if (!loadFailure.empty()) {
      // rfind with position 0 tries only the start of the text, so 0 means that the message begins
      // with the expected words.
      EXPECT_EQ(loadFailure[0]->attributes.at(L"message").rfind(c.loadFailure, 0), 0u)
          << loadFailure[0]->attributes.at(L"message");
      for (const std::wstring &part : c.loadDetails)
        EXPECT_NE(loadFailure[0]->text.find(part), std::wstring::npos) << loadFailure[0]->text;
    }
    EXPECT_EQ(tests[1]->attributes.at(L"name"), L"Version");
    // The entries fill positions 1 to 6, Version first and ANDER last. With the eight cases of
    // dep_delay the one for delay-loaded DLLs must therefore come after them, at position 7.
    EXPECT_EQ(tests[6]->attributes.at(L"name"), L"ANDER");
    // The text report rides along, the same as on the console.
    const auto out = suite.Children(L"", L"system-out");
    ASSERT_EQ(out.size(), 1u);
    // The exit status stands in the text report's last line, so finding it shows that the report
    // was taken over to its end.
    EXPECT_NE(out[0]->text.find(L"(exit status " + std::to_wstring(c.exitStatus) + L")"),
              std::wstring::npos);
  }
}

TEST(DependencyRows, JunitFileThatCannotBeWrittenEndsWithStatusTwo) {
  const TempFolder folder;
  const RotorcheckRun run =
      RunRotorcheck({L"--junit", (folder.path() / L"no" / L"such" / L"report.xml").wstring(),
                     fixtureLibrary(L"rc_exact").wstring()});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_TRUE(contains(run.output, "rotorcheck: cannot write the JUnit report to ")) << run.output;
}

} // namespace
