#pragma once
// The six entries TessarinTest looks up in rotor.dll, and how a library's
// export names compare with them: exported exactly, only with a stdcall
// decoration ("Add@16", "_Add@16", "_Add"), only in another letter case, or
// not at all. Each verdict carries the fix in words.
#include "ArgumentKinds.h"
#include "RotorEntries.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The most texts an entry's answer shows (ReturnTwoStrings' two captions).
inline constexpr std::size_t MostShownTexts = 2;

struct RotorEntry {
  std::string_view name;    // what the program passes to GetProcAddress
  std::string_view wrapper; // the program's function that calls it
  unsigned argumentBytes;   // stdcall argument size on 32-bit x86: the N of Name@N
  ArgumentKind takes;       // how it is called
  std::array<std::string_view, MostShownTexts> shownIn; // the controls its answer is shown in
  std::string_view arguments;                           // the arguments in words (its kind's)
};

// Reached only while the list is compiled, for an entry whose description
// does not name one control for each text its kind shows: not constexpr, so
// the list does not compile, and the compiler names this function.
void EachShownTextNeedsOneControl();

consteval RotorEntry DescribedEntry(std::string_view name, std::string_view wrapper, unsigned bytes,
                                    ArgumentKind takes,
                                    std::initializer_list<std::string_view> controls) {
  if (controls.size() != KindTraits(takes).shownTexts)
    EachShownTextNeedsOneControl();
  RotorEntry entry{name, wrapper, bytes, takes, {}, KindTraits(takes).words};
  std::size_t next = 0;
  for (std::string_view control : controls)
    entry.shownIn[next++] = control;
  return entry;
}

// One entry of TESSARIN_ENTRIES as rotorcheck reads it. Its description is
// "(kind, control...)": an entry listed without one, or with one that is not
// so, does not compile (tests/rotorcheck-entries/EntryListCompiles.cpp).
#define ROTORCHECK_DESCRIBED(kind, ...)                                                            \
  ArgumentKind::kind, {                                                                            \
    __VA_ARGS__                                                                                    \
  }
#define ROTORCHECK_ENTRY(name, wrapper, bytes, description)                                        \
  DescribedEntry(#name, #wrapper, bytes, ROTORCHECK_DESCRIBED description),
inline constexpr std::array RotorEntries{TESSARIN_ENTRIES(ROTORCHECK_ENTRY)};

// The entry of that name, letter case included; nullptr for another name.
constexpr const RotorEntry *EntryNamed(std::string_view name) {
  for (const RotorEntry &entry : RotorEntries)
    if (entry.name == name)
      return &entry;
  return nullptr;
}

// The names of the entries that pass, in the list's order, the last after
// lastJoin: "Version, Multiply, ... or ANDER".
std::string EntryNames(std::string_view lastJoin, bool (*passes)(const RotorEntry &) = nullptr);

enum class ExportStatus { Exact, Decorated, OtherCase, Missing };

struct EntryVerdict {
  RotorEntry entry;
  ExportStatus status = ExportStatus::Missing;
  std::vector<std::string> exportedAs; // the near names found, when not exact
  std::string fix;                     // what to change, in words; empty when exact
};

EntryVerdict CheckEntry(const RotorEntry &entry, const std::vector<std::string> &exportNames);

// "found exactly", "found only decorated", "found only in another letter case", "missing".
std::string_view DescribeStatus(ExportStatus status);
// "exact", "decorated", "other_case", "missing" (for scripts).
std::string_view StatusKey(ExportStatus status);
