// The dependency walk over folders of hand-made images, as the loader would
// search them.
#include "dependencies/DependencyCheck.h"
#include "PeImageBuilder.h"
#include "dependencies/DependencyFix.h"
#include "pe/PeContents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Names for the pe32plus argument of the helpers: false builds a 32-bit image, true a 64-bit one.
constexpr bool PE32 = false, PE32PLUS = true;

// Folders standing for the library's own, a system folder and one on PATH.
class Machine {
public:
  Machine() {
    // The process id keeps test programs that run side by side apart, and the counter keeps apart
    // the machines made within one process.
    root_ = fs::temp_directory_path() /
            ("dependency-test-" + std::to_string(getpid()) + "-" + std::to_string(++made_));
    for (const char *folder : {"app", "system", "path"})
      fs::create_directories(root_ / folder);
    // The order of this list is the order of the search: a DLL in app hides one of the same name
    // in system or path. Tests that put the same name in two folders rely on it.
    search.folders = {{root_ / "app", DllFolder::Kind::BesideLibrary, "beside rotor.dll"},
                      {root_ / "system", DllFolder::Kind::System, "the system folder"},
                      {root_ / "path", DllFolder::Kind::Path, "a folder on PATH"}};
  }
  ~Machine() {
    // The overload with an error code does not throw when files cannot be removed, which matters
    // in a destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Const although it writes, since only the disk changes; tests can so keep their machine const.
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // a check reads it.
  void put(const char *folder, const std::string &name, const PeImage &image) const {
    std::ofstream(root_ / folder / name, std::ios::binary)
        .write(reinterpret_cast<const char *>(image.bytes.data()),
               static_cast<std::streamsize>(image.bytes.size()));
  }
  // With an empty name the result is the folder with a trailing separator, which withPaths uses.
  std::string path(const char *folder, const std::string &name) const {
    return (root_ / folder / name).string();
  }

  // The library itself exists only in memory and is not put in any folder; what the walk finds on
  // disk are its dependencies. The name rotor.dll given here is the first link of every chain.
  DependencyCheck check(const std::vector<ImportSpec> &imports, bool pe32plus = PE32) const {
    const PeReadResult library = ReadPeContents(BuildPeImage({"Version"}, imports, pe32plus).bytes);
    EXPECT_TRUE(library.valid) << library.error;
    return CheckDependencies(library.contents, "rotor.dll", search);
  }

  // Public so that a test can add hooks and notes before it calls check; such a test needs a
  // machine that is not const.
  DllSearch search;

private:
  fs::path root_;
  static inline int made_ = 0;
};

PeImage dll(const std::vector<std::string> &exports, const std::vector<ImportSpec> &imports = {},
            bool pe32plus = PE32) {
  return BuildPeImage(exports, imports, pe32plus);
}

using Chain = std::vector<std::string>;

// One DLL is missing directly and one through helper.dll, so the chain has to grow with each
// level. needed lists every DLL the walk met, found or not.
TEST(DependencyCheck, MissingDllsAreNamedWithTheChainThatNeedsThem) {
  const Machine machine;
  machine.put("app", "helper.dll", dll({"rcHelp"}, {{"rcgone.dll", {"rcGone"}}}));
  const DependencyCheck check =
      machine.check({{"VCRUNTIME140.dll", {"memcpy"}}, {"helper.dll", {"rcHelp"}}});
  EXPECT_TRUE(check.made);
  EXPECT_EQ(check.needed, (Chain{"VCRUNTIME140.dll", "helper.dll", "rcgone.dll"}));
  ASSERT_EQ(check.findings.size(), 2u);
  EXPECT_EQ(check.findings[0].kind, DependencyFinding::Kind::Missing);
  EXPECT_EQ(check.findings[0].chain, (Chain{"rotor.dll", "VCRUNTIME140.dll"}));
  // The advice names x86 because the importing library is a 32-bit image.
  EXPECT_NE(check.findings[0].fix.find("Visual C++ 2015-2022 Redistributable for x86"),
            std::string::npos);
  EXPECT_EQ(check.findings[1].chain, (Chain{"rotor.dll", "helper.dll", "rcgone.dll"}));
  EXPECT_EQ(DescribeFinding(check.findings[1]),
            "rotor.dll \xE2\x86\x92 helper.dll \xE2\x86\x92 rcgone.dll: not found");
  EXPECT_FALSE(check.findings[1].delayLoaded);
}

TEST(DependencyCheck, FunctionsTheDllFoundDoesNotExportAreNamed) {
  const Machine machine;
  machine.put("path", "rcpart.dll", dll({"rcPresent"}));
  // A name that starts with # is an import by ordinal. The DLL has a single export, so #1 finds
  // rcPresent while #3 finds nothing and is reported as "ordinal 3".
  const DependencyCheck check =
      machine.check({{"rcpart.dll", {"rcPresent", "rcAbsent", "#1", "#3"}}});
  ASSERT_EQ(check.findings.size(), 1u) << "one row for the DLL";
  const DependencyFinding &finding = check.findings[0];
  EXPECT_EQ(finding.kind, DependencyFinding::Kind::MissingFunction);
  EXPECT_EQ(finding.functions, (Chain{"rcAbsent", "ordinal 3"}));
  EXPECT_EQ(finding.chain, (Chain{"rotor.dll", "rcpart.dll"}));
  EXPECT_EQ(finding.foundAt, machine.path("path", "rcpart.dll"));
  EXPECT_NE(finding.message.find("does not export 2 functions, which rotor.dll imports: rcAbsent, "
                                 "ordinal 3"),
            std::string::npos)
      << finding.message;
}

// The library is 32-bit and the one copy in the folders is 64-bit. That is a finding of its own,
// not a missing DLL, as the user has the file but needs another build of it.
TEST(DependencyCheck, DllOfTheOtherArchitectureIsPassedOverAndNamed) {
  const Machine machine;
  machine.put("app", "rcarch.dll", dll({"rcArch"}, {}, PE32PLUS));
  const DependencyCheck only = machine.check({{"rcarch.dll", {"rcArch"}}});
  ASSERT_EQ(only.findings.size(), 1u);
  EXPECT_EQ(only.findings[0].kind, DependencyFinding::Kind::OtherArchitecture);
  EXPECT_EQ(only.findings[0].foundAt, machine.path("app", "rcarch.dll"));
  EXPECT_NE(only.findings[0].message.find("found only as 64-bit, at "), std::string::npos);
  EXPECT_NE(only.findings[0].fix.find("put the 32-bit build of rcarch.dll"), std::string::npos);

  // A build of the right architecture further on is the one the loader takes.
  machine.put("path", "rcarch.dll", dll({"rcArch"}));
  EXPECT_TRUE(machine.check({{"rcarch.dll", {"rcArch"}}}).findings.empty());
}

TEST(DependencyCheck, SystemDllsAreCheckedButTheirImportsNotFollowed) {
  Machine machine;
  // A system DLL whose own imports would not be found here: not followed.
  machine.put("system", "KERNEL32.dll", dll({"GetProcAddress"}, {{"ntdll.dll", {"NtClose"}}}));
  // Stands for DLLs the system supplies without a file in its folder. The API set below is in no
  // folder of the machine, yet it counts as needed and gives no finding.
  machine.search.providedBySystem = [](const std::string &name) {
    return name.starts_with("api-ms-win-crt-");
  };
  machine.search.systemDllsNote = "these are Wine's";
  const DependencyCheck check =
      machine.check({{"KERNEL32.dll", {"GetProcAddress", "GetTickCount64"}},
                     {"api-ms-win-crt-runtime-l1-1-0.dll", {"_exit"}}});
  // ntdll.dll is absent from the list, which shows that the walk stopped at the system DLL. Its
  // exports were still compared, or GetTickCount64 would not be reported.
  EXPECT_EQ(check.needed, (Chain{"KERNEL32.dll", "api-ms-win-crt-runtime-l1-1-0.dll"}));
  ASSERT_EQ(check.findings.size(), 1u);
  const DependencyFinding &finding = check.findings[0];
  EXPECT_EQ(finding.functions, Chain{"GetTickCount64"});
  // The note set above is appended after a semicolon.
  EXPECT_EQ(finding.message, "KERNEL32.dll (" + machine.path("system", "KERNEL32.dll") +
                                 ") does not export GetTickCount64, which rotor.dll imports; "
                                 "these are Wine's");
  EXPECT_EQ(finding.fix.rfind("rotor.dll was built for a newer Windows than this one: build it "
                              "for the oldest Windows it must run on",
                              0),
            0u)
      << finding.fix;
}

TEST(DependencyCheck, DelayLoadedDllsAreWarningsUnlessAlsoNeededAtStart) {
  const Machine machine;
  // The third member of an import marks it as delay-loaded. helper.dll needs rcgone.dll as soon as
  // it is loaded itself, and rclater.dll only later.
  machine.put("app", "helper.dll",
              dll({"rcHelp"}, {{"rcgone.dll", {"rcGone"}}, {"rclater.dll", {"f"}, true}}));
  const DependencyCheck check = machine.check({
      {"rclazy.dll", {"rcLazy"}, true},
      {"helper.dll", {"rcHelp", "rcNotThere"}, true},
      {"rcgone.dll", {"rcGone"}}, // also needed at start, through rotor.dll itself
  });
  ASSERT_EQ(check.findings.size(), 4u);
  // Two ways lead to rcgone.dll: straight from rotor.dll at start, and through the delay-loaded
  // helper.dll. The one at start decides, so the finding is no mere warning, it comes before the
  // delayed ones, and its chain is the short one.
  EXPECT_EQ(check.findings[0].chain, (Chain{"rotor.dll", "rcgone.dll"}));
  EXPECT_FALSE(check.findings[0].delayLoaded);
  EXPECT_EQ(check.findings[1].chain, (Chain{"rotor.dll", "rclazy.dll"}));
  EXPECT_TRUE(check.findings[1].delayLoaded);
  EXPECT_NE(check.findings[1].message.find("needed only when a function of it is first called"),
            std::string::npos);
  // helper.dll is there but lacks rcNotThere; a function missing from a delay-loaded DLL is marked
  // as delayed just like a missing DLL.
  EXPECT_EQ(check.findings[2].kind, DependencyFinding::Kind::MissingFunction);
  EXPECT_TRUE(check.findings[2].delayLoaded);
  // Whatever a delay-loaded DLL needs is needed only when it is called, too.
  EXPECT_EQ(check.findings[3].chain, (Chain{"rotor.dll", "helper.dll", "rclater.dll"}));
  EXPECT_TRUE(check.findings[3].delayLoaded);
}

TEST(DependencyCheck, CyclesEndAndEachDllIsReportedOnce) {
  const Machine machine;
  // a.dll and b.dll import each other, so a walk that did not remember visited DLLs would not end.
  // Both also need gone.dll, which must still give one finding, with the chain through a.dll that
  // reached it first.
  machine.put("app", "a.dll", dll({"fa"}, {{"b.dll", {"fb"}}, {"gone.dll", {"g"}}}));
  machine.put("app", "b.dll", dll({"fb"}, {{"a.dll", {"fa"}}, {"gone.dll", {"g"}}}));
  const DependencyCheck check = machine.check({{"a.dll", {"fa"}}, {"b.dll", {"fb"}}});
  ASSERT_EQ(check.findings.size(), 1u);
  EXPECT_EQ(check.findings[0].chain, (Chain{"rotor.dll", "a.dll", "gone.dll"}));
}

// What the loader resolves beyond the import names: forwarded exports, the
// names it completes and reads in the ANSI code page, files that are no image.
struct ResolveCase {
  const char *name;
  std::function<void(const Machine &)> put;
  std::vector<ImportSpec> imports;
  // Each text is compared as a beginning, so a row may leave out the end of a long message. The
  // marks {app}/ and {system}/ stand for the machine's folders, whose paths are known only when
  // the test runs.
  std::vector<std::string> findings; // DescribeFinding of each, in order
  // Left empty, the functions of the findings are not compared.
  std::vector<Chain> functions = {}; // of each finding
};

// Each pair is an export and its target, written as the DLL without its extension, a dot, and a
// function name or #ordinal. An empty target leaves an ordinary export, so one image can hold both
// kinds.
PeImage forwarding(const std::vector<std::pair<std::string, std::string>> &forwards) {
  std::vector<std::string> names;
  for (const auto &forward : forwards)
    names.push_back(forward.first);
  PeImage image = BuildPeImage(names, PE32);
  // The names were added in the order of the pairs, so index i means the same export in both.
  for (std::size_t i = 0; i < forwards.size(); ++i)
    if (!forwards[i].second.empty())
      ForwardExport(image, i, forwards[i].second, PE32);
  return image;
}

std::vector<std::string> thirtyFunctions() {
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i)
    names.push_back("rcFunction" + std::to_string(i));
  return names;
}

// An arrow in UTF-8. ResolveCases and roundChain use it while the globals are being set up, so it
// has to stay defined above the table: within one source file they are initialised from top to
// bottom.
const std::string To = " \xE2\x86\x92 ";

// a.dll and b.dll forward f to each other: the chain as far as it is followed.
std::string roundChain() {
  std::string chain = "rotor.dll";
  // The bound is inclusive because the DLL that was imported comes before the first forward. With
  // a limit of 16 this gives 17 names, a.dll at the even positions, so the chain ends in a.dll, as
  // the expected message does.
  for (unsigned forwards = 0; forwards <= MaxForwards; ++forwards)
    chain += To + (forwards % 2 == 0 ? "a.dll" : "b.dll");
  return chain;
}

// Each row puts its files on a fresh machine, lets rotor.dll import from them and lists the
// findings it expects. A row with empty findings shows that the loader's rule was followed to a
// function that exists.
const ResolveCase ResolveCases[] = {
    {"forwarder to an absent DLL",
     [](const Machine &m) {
       // helper.dll does export f, but the export just points to gone.dll, so the missing DLL
       // shows up only when the forwarder is followed.
       m.put("app", "helper.dll", forwarding({{"f", "gone.f"}}));
     },
     {{"helper.dll", {"f"}}},
     {"rotor.dll" + To + "helper.dll" + To + "gone.dll: not found (helper.dll forwards f to it)"}},
    {"chain of forwarders to a function that is not there",
     [](const Machine &m) {
       // f leads to g in mid.dll and from there to ordinal 7 of last.dll, which has one export.
       // The finding belongs to the last DLL of the chain, not to the helper.dll that was
       // imported.
       m.put("app", "helper.dll", forwarding({{"f", "mid.g"}}));
       m.put("app", "mid.dll", forwarding({{"g", "last.#7"}}));
       m.put("app", "last.dll", dll({"h"}));
     },
     {{"helper.dll", {"f"}}},
     {"rotor.dll" + To + "helper.dll" + To + "mid.dll" + To +
      "last.dll: last.dll ({app}/last.dll) does not export ordinal 7 (mid.dll forwards g to it)"},
     // the name alone where a name belongs; how it was reached is the message's
     {{"ordinal 7"}}},
    {"chain of forwarders that ends in a function",
     [](const Machine &m) {
       // k is an ordinary export next to the forwarded f, and #2 reaches it a second time by its
       // ordinal, as the second export.
       m.put("app", "helper.dll", forwarding({{"f", "mid.g"}, {"k", ""}}));
       m.put("app", "mid.dll", forwarding({{"g", "last.h"}}));
       m.put("app", "last.dll", dll({"h"}));
     },
     {{"helper.dll", {"f", "k", "#2"}}},
     {}},
    {"forwarders that go round",
     [](const Machine &m) {
       // Neither DLL holds f, so only the limit on forwards ends the search.
       m.put("app", "a.dll", forwarding({{"f", "b.f"}}));
       m.put("app", "b.dll", forwarding({{"f", "a.f"}}));
     },
     {{"a.dll", {"f"}}},
     {roundChain() + ": a.dll ({app}/a.dll) does not export f (forwarded more than 16 "
                     "times) (b.dll forwards f to it)"}},
    {"a text file by the DLL's name",
     [](const Machine &m) {
       std::ofstream(fs::path(m.path("app", "helper.dll"))) << "not a library";
     },
     {{"helper.dll", {"rcHelp"}}},
     {"rotor.dll" + To +
      "helper.dll: not a valid image, at {app}/helper.dll (beside rotor.dll): it does "
      "not start with \"MZ\"; Windows refuses it (error 193, \"not a valid Win32 "
      "application\")"}},
    {"a DLL whose import table is damaged",
     [](const Machine &m) {
       PeImage image = dll({"rcHelp"}, {{"rcgone.dll", {"rcGone"}}});
       // Twelve bytes into an import descriptor is the address of the DLL's name. The new value
       // points far outside the small image, so the headers still read well and the damage shows
       // only in the import table.
       image.put32(image.importDirectory + 12, 0x7FFF0000);
       m.put("app", "helper.dll", image);
       m.put("path", "helper.dll", dll({"rcHelp"})); // not reached: the loader stops at the first
     },
     {{"helper.dll", {"rcHelp"}}},
     {"rotor.dll" + To +
      "helper.dll: not a valid image, at {app}/helper.dll (beside rotor.dll): its import "
      "table is damaged at file offset"}},
    {"a damaged file in the system folder, a good copy on PATH",
     [](const Machine &m) {
       // System comes before path in the search, so the damaged file is met first and the good
       // copy does not help.
       std::ofstream(fs::path(m.path("system", "helper.dll"))) << "not a library";
       m.put("path", "helper.dll", dll({"rcHelp"})); // not reached: the loader stops at the first
     },
     {{"helper.dll", {"rcHelp"}}},
     {"rotor.dll" + To +
      "helper.dll: not a valid image, at {system}/helper.dll (the system folder): it does "
      "not start with \"MZ\"; Windows refuses it (error 193"}},
    {"a name without extension, present",
     [](const Machine &m) { m.put("path", "helper.dll", dll({"rcHelp"})); },
     {{"helper", {"rcHelp"}}},
     {}},
    {"a name without extension, absent",
     [](const Machine &) {},
     {{"helper", {"rcHelp"}}},
     {"rotor.dll" + To + "helper: not found (searched as helper.dll)"}},
    {"a name in the ANSI code page",
     [](const Machine &m) {
       // The file has its name in UTF-8, while the import holds the single byte 0xFC. That
       // gone.dll is reported at all proves that the file was found under the converted name and
       // its own imports were read.
       m.put("app", "rc-\xC3\xBC.dll", dll({"rcHelp"}, {{"gone.dll", {}}}));
     },
     {{"rc-\xFC.dll", {"rcHelp"}}},
     {"rotor.dll" + To + "rc-\xC3\xBC.dll" + To + "gone.dll: not found"}},
    {"thirty functions one DLL lacks",
     [](const Machine &m) { m.put("app", "helper.dll", dll({"rcHelp"})); },
     {{"helper.dll", thirtyFunctions()}},
     {"rotor.dll" + To +
      "helper.dll: helper.dll ({app}/helper.dll) does not export 30 functions, which "
      "rotor.dll imports: rcFunction0, rcFunction1, rcFunction2"},
     {thirtyFunctions()}},
};

std::string withPaths(std::string text, const Machine &machine) {
  for (const char *folder : {"app", "system"}) {
    const std::string mark = "{" + std::string(folder) + "}/";
    // Searches again from the start after each replacement, so a text may hold the same mark
    // several times.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
      text.replace(at, mark.size(), machine.path(folder, ""));
  }
  return text;
}

// A DLL of the library's own named as one of the system's is found first
// and lacks what the library wanted of the system's: it is to be removed,
// not built against.
TEST(DependencyCheck, ACopyOfASystemDllsNameBeforeTheSystemFolderIsToBeRemoved) {
  const Machine machine;
  machine.put("system", "msvcrt.dll", dll({"printf"}));
  // The copy imports printf from its own name, and the search in app leads it back to itself. That
  // makes the second finding.
  machine.put("app", "msvcrt.dll", dll({"rcOwn"}, {{"msvcrt.dll", {"printf"}}}));
  const DependencyCheck check = machine.check({{"msvcrt.dll", {"printf"}}});
  ASSERT_EQ(check.findings.size(), 2u); // the library's import, and the copy's own
  for (const DependencyFinding &finding : check.findings) {
    EXPECT_EQ(finding.kind, DependencyFinding::Kind::MissingFunction);
    EXPECT_EQ(finding.functions, Chain{"printf"});
    EXPECT_EQ(finding.fix, withPaths("remove {app}/msvcrt.dll (beside rotor.dll): it has the name "
                                     "of the system's own msvcrt.dll ({system}/msvcrt.dll), which "
                                     "the loader then passes over; a DLL of the library's own "
                                     "needs a name of its own",
                                     machine));
  }
}

TEST(DependencyCheck, ResolvesWhatTheLoaderResolves) {
  for (const ResolveCase &c : ResolveCases) {
    SCOPED_TRACE(c.name);
    // A fresh machine for each row, so the files of one case cannot satisfy the next.
    Machine machine;
    // Latin-1 stands for the system's code page: byte 0xFC is "ü".
    machine.search.importNameToUtf8 = [](const std::string &name) {
      std::string text;
      // The byte has to be unsigned, or values from 0x80 up could be negative and pass as ASCII.
      // Those become two bytes of UTF-8: 0xFC gives 0xC0 | 3 = 0xC3 and 0x80 | 0x3C = 0xBC.
      for (const unsigned char byte : name)
        text += byte < 0x80 ? std::string(1, static_cast<char>(byte))
                            : std::string{static_cast<char>(0xC0 | byte >> 6),
                                          static_cast<char>(0x80 | (byte & 0x3F))};
      return text;
    };
    c.put(machine);
    const DependencyCheck check = machine.check(c.imports);
    // The loop below indexes the findings by the expected count, so a different count ends the
    // test; the first finding is printed as a hint.
    ASSERT_EQ(check.findings.size(), c.findings.size())
        << (check.findings.empty() ? "" : DescribeFinding(check.findings.front()));
    for (std::size_t i = 0; i < c.findings.size(); ++i) {
      // rfind with position 0 can match at the very beginning only, so this asks whether the
      // description starts with the expected text.
      EXPECT_EQ(DescribeFinding(check.findings[i]).rfind(withPaths(c.findings[i], machine), 0), 0u)
          << DescribeFinding(check.findings[i]);
      // Most rows give no functions, and those are skipped here.
      if (i < c.functions.size()) {
        EXPECT_EQ(check.findings[i].functions, c.functions[i]);
      }
    }
  }
}

TEST(DependencyCheck, NonAsciiNamesComeWithTheAdviceToUseAscii) {
  const Machine machine;
  // No conversion hook is set on this machine, so the name stays in the advice with its raw byte
  // 0xFC.
  const DependencyCheck check = machine.check({{"rc-\xFC.dll", {"rcHelp"}}});
  ASSERT_EQ(check.findings.size(), 1u);
  EXPECT_NE(check.findings[0].fix.find("give rc-\xFC.dll an ASCII name: the loader reads import "
                                       "names in the system's ANSI code page"),
            std::string::npos)
      << check.findings[0].fix;
  // Only a name without any extension gets .dll; another extension such as .drv is kept.
  EXPECT_EQ(DllFileName("helper"), "helper.dll");
  EXPECT_EQ(DllFileName("helper.drv"), "helper.drv");
}

struct FixCase {
  const char *dll;
  // The machine field of the PE header: 0x14C is x86 and 0x8664 is x64. It decides which
  // redistributable the advice names.
  std::uint16_t machine;
  const char *says;
};

// Names differ in case on purpose, as import tables spell them both ways. Close neighbours stand
// together: a final d turns a release run-time into a debug one with different advice, and
// api-ms-win-crt names belong to the redistributable while other api-ms-win names do not.
const FixCase MissingFixes[] = {
    {"VCRUNTIME140.dll", 0x14C, "Visual C++ 2015-2022 Redistributable for x86 (vc_redist.x86.exe)"},
    {"vcruntime140_1.dll", 0x8664, "Redistributable for x64 (vc_redist.x64.exe)"},
    {"MSVCP140.dll", 0x14C, "2015-2022 Redistributable"},
    {"msvcp140_atomic_wait.dll", 0x14C, "2015-2022 Redistributable"},
    {"api-ms-win-crt-runtime-l1-1-0.dll", 0x14C, "2015-2022 Redistributable for x86"},
    {"ucrtbase.dll", 0x8664, "2015-2022 Redistributable for x64"},
    {"MSVCR120.dll", 0x14C, "Visual C++ 2013 Redistributable"},
    {"VCRUNTIME140D.dll", 0x14C, "VCRUNTIME140D.dll is a debug run-time of Visual C++"},
    {"MSVCP140D.dll", 0x8664, "Release configuration"},
    {"vcruntime140_1d.dll", 0x8664, "debug run-time"},
    {"ucrtbased.dll", 0x14C, "debug run-time"},
    {"msvcr120d.dll", 0x14C, "debug run-time"},
    {"libgcc_s_dw2-1.dll", 0x14C, "link the library with -static"},
    {"libgcc_s_seh-1.dll", 0x8664, "MinGW run-time library"},
    {"libstdc++-6.dll", 0x14C, "-static-libgcc -static-libstdc++"},
    {"libwinpthread-1.dll", 0x14C, "MinGW run-time library"},
    {"rtl280.bpl", 0x14C, "build the library without run-time packages"},
    {"api-ms-win-core-path-l1-1-0.dll", 0x14C, "an API set that this version of Windows"},
    {"rcown.dll", 0x14C,
     "put rcown.dll beside the program (TessarinTest.exe) or in a folder on PATH"},
};

TEST(DependencyFix, NamesTheFixForTheRunTimesAuthorsMeetMost) {
  for (const FixCase &c : MissingFixes) {
    const std::string fix = FixForMissingDll(c.dll, c.machine);
    EXPECT_NE(fix.find(c.says), std::string::npos) << c.dll << ": " << fix;
  }
  // The reverse of the debug rows: a release name must not be taken for a debug run-time.
  EXPECT_EQ(FixForMissingDll("msvcp140.dll", 0x14C).find("debug"), std::string::npos);
}

// A known run-time is sent to its redistributable even when a copy of the wrong architecture was
// found; for any other DLL the advice asks for the matching build.
TEST(DependencyFix, OtherArchitectureAsksForTheRightBuild) {
  EXPECT_NE(FixForOtherArchitectureDll("VCRUNTIME140.dll", 0x14C).find("for x86"),
            std::string::npos);
  EXPECT_EQ(FixForOtherArchitectureDll("helper.dll", 0x8664),
            "put the 64-bit build of helper.dll beside the program (TessarinTest.exe) instead");
}

// A DLL that two DLLs need is one row, naming both.
TEST(DependencyCheck, DiamondNamesEveryChainToTheMissingDll) {
  const Machine machine;
  machine.put("app", "left.dll", dll({"rcLeft"}, {{"bottom.dll", {"rcBottom"}}}));
  machine.put("app", "right.dll", dll({"rcRight"}, {{"bottom.dll", {"rcBottom"}}}));
  // third.dll reaches bottom.dll through right.dll, which is already known to need it. This adds a
  // further path but no further DLL that imports bottom.dll.
  machine.put("app", "third.dll", dll({"rcThird"}, {{"right.dll", {"rcRight"}}}));
  const DependencyCheck check = machine.check(
      {{"left.dll", {"rcLeft"}}, {"right.dll", {"rcRight"}}, {"third.dll", {"rcThird"}}});
  ASSERT_EQ(check.findings.size(), 1u);
  EXPECT_EQ(check.findings[0].chain, (Chain{"rotor.dll", "left.dll", "bottom.dll"}));
  // each DLL that needs it is named once, by the first chain that reaches it
  EXPECT_EQ(check.findings[0].alsoNeededBy, (std::vector<Chain>{{"rotor.dll", "right.dll"}}));
}

} // namespace
