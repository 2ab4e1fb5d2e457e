#include "child/EntryCalls.h"

#include "CommandTexts.h"
#include "TessarinLibrary.h"
#include "WinText.h"
#include "conversions/Conversions.h"
#include "forms/Layout.h"
#include "guard/call/ForeignLoad.h"
#include "guard/faults/GuardErrors.h"
#include "uTessarinTest.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

// What each call shows is made as TForm6's click handlers make it: the
// message and caption texts by CommandTexts, the numbers by the window's own
// conversions (FloatToStr, IntToStr). The control each text is shown in is
// the entries' list's (the handlers are the window's design and write to
// their fields directly, with no table that rotorcheck could read); how an
// entry is called, and where its start values come from, is its argument
// kind's, below. The start values are the layout's stored texts, which it
// writes with '.' whatever the user's separator, so they are read with '.'
// (a click reads what is typed, with the user's separator).
namespace {

std::string systemMessage(DWORD error) {
  wchar_t *text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  LocalFree(text);
  if (const std::size_t insert = message.find(L" for %1"); insert != std::wstring::npos)
    message.erase(insert, 7); // "Bad EXE format for %1"
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  return ToUtf8(message);
}

std::string text(const std::wstring &wide) {
  return ToUtf8(wide);
}

std::string hex(std::uint32_t value) {
  return text(IntToHex(value, 4));
}

std::string startupChangeText(const ControlChange &change) {
  std::string changed;
  if (((change.before.x87Control ^ change.after.x87Control) & X87ControlBits) != 0)
    changed = "the x87 control word from " + hex(change.before.x87Control & X87ShownBits) + " to " +
              hex(change.after.x87Control & X87ShownBits);
  if (((change.before.mxcsr ^ change.after.mxcsr) & MxcsrControlBits) != 0)
    changed += (changed.empty() ? "" : " and ") + std::string("MXCSR from ") +
               hex(change.before.mxcsr & MxcsrControlBits) + " to " +
               hex(change.after.mxcsr & MxcsrControlBits);
  return "the library's start-up (DllMain or its run-time's initialisation), run under the "
         "floating-point control its entries are called with, changed " +
         changed +
         "; TessarinTest puts its own back after every load, but a host that does not then "
         "computes differently: restore the caller's floating-point control before DllMain "
         "returns";
}

using Shown = std::vector<ShownValue>;

// Case files write doubles with ".".
const TFormatSettings FileFormat{L'.'};

// What a call's answer is shown with.
struct Showing {
  const RotorEntry &entry;       // the controls it is shown in
  const WindowStart &start;      // their captions
  const TFormatSettings &format; // a double's decimal separator
  bool exactValue;               // a double's bits too, for a case's tolerance
};

ShownValue shownIn(const Showing &how, std::size_t at, std::string shown) {
  return {std::string(how.entry.shownIn[at]), std::move(shown),
          KindTraits(how.entry.takes).answer != AnswerForm::Flag};
}

std::string bitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return text(IntToHex(bits, 16));
}

std::string stored(const WindowStart &start, std::string_view control, std::wstring_view property) {
  return text(start.Stored(FromUtf8(control), property));
}

// How each kind of entry is called: Answer calls the wrapper with a case
// call's inputs and makes the texts the window shows, Start gives the inputs
// of the window's first click, Described says them in the check's note. A
// kind without its calling here does not compile; neither does an entry
// whose wrapper does not take its kind's arguments.
template <ArgumentKind> struct KindCalling;

// A kind whose calls take no input the window holds: buffers, or nothing.
struct WithoutInputs {
  static CaseCall Start(const WindowStart &) { return {}; }
};

template <> struct KindCalling<ArgumentKind::OneText> : WithoutInputs {
  static Shown Answer(bool (*wrapper)(TextBuffer &, std::int32_t &), const CaseCall &,
                      const Showing &how) {
    TextBuffer buffer{};
    std::int32_t numChar = 0;
    const bool answered = wrapper(buffer, numChar);
    return {shownIn(how, 0, text(VersionMessage(answered, buffer, numChar)))};
  }
  static std::string Described(const RotorEntry &, const WindowStart &) {
    return "a zeroed 256-byte buffer";
  }
};

// The operands' boxes: what a click of an arithmetic command reads.
constexpr std::string_view OperandA = "ebA", OperandB = "ebB";

template <> struct KindCalling<ArgumentKind::TwoDoubles> {
  static Shown Answer(double (*wrapper)(double, double), const CaseCall &call, const Showing &how) {
    const double answer = wrapper(call.numbers[0], call.numbers[1]);
    Shown shown{shownIn(how, 0, text(FloatToStr(answer, how.format)))};
    if (how.exactValue)
      shown.push_back({std::string(ExactValueControl), bitsOf(answer), false});
    return shown;
  }
  static CaseCall Start(const WindowStart &start) {
    return {{},
            {StoredNumber(start.Stored(FromUtf8(OperandA), L"Text")),
             StoredNumber(start.Stored(FromUtf8(OperandB), L"Text"))},
            {}};
  }
  static std::string Described(const RotorEntry &, const WindowStart &start) {
    return stored(start, OperandA, L"Text") + " and " + stored(start, OperandB, L"Text") +
           " (the initial texts of " + std::string(OperandA) + " and " + std::string(OperandB) +
           ")";
  }
};

template <> struct KindCalling<ArgumentKind::NoArguments> : WithoutInputs {
  static Shown Answer(std::int32_t (*wrapper)(), const CaseCall &, const Showing &how) {
    return {shownIn(how, 0, text(IntToStr(wrapper())))};
  }
  static std::string Described(const RotorEntry &, const WindowStart &) { return "no arguments"; }
};

// Each buffer's text is appended to the caption of the control it is shown in.
template <> struct KindCalling<ArgumentKind::TwoTexts> : WithoutInputs {
  static Shown Answer(void (*wrapper)(TextBuffer &, TextBuffer &), const CaseCall &,
                      const Showing &how) {
    TextBuffer first{}, second{};
    wrapper(first, second);
    return {shownIn(how, 0, text(CaptionWithString(caption(how, 0), first))),
            shownIn(how, 1, text(CaptionWithString(caption(how, 1), second)))};
  }
  static std::string Described(const RotorEntry &entry, const WindowStart &start) {
    return "two zeroed buffers, appended to the captions \"" +
           stored(start, entry.shownIn[0], L"Caption") + "\" and \"" +
           stored(start, entry.shownIn[1], L"Caption") + "\"";
  }

private:
  static const std::wstring &caption(const Showing &how, std::size_t at) {
    return how.start.Stored(FromUtf8(how.entry.shownIn[at]), L"Caption");
  }
};

// The LEDs start off; the window's first call is made as if both had been
// switched on, the one pair of arguments for which a correct ANDER answers
// true.
template <> struct KindCalling<ArgumentKind::TwoFlags> {
  static Shown Answer(bool (*wrapper)(bool, bool), const CaseCall &call, const Showing &how) {
    return {shownIn(how, 0, wrapper(call.flags[0], call.flags[1]) ? "on" : "off")};
  }
  static CaseCall Start(const WindowStart &) { return {{}, {}, {true, true}}; }
  static std::string Described(const RotorEntry &, const WindowStart &) {
    return "true and true (LED A and LED B on)";
  }
};

// One per entry, in the list's order: its wrapper called as its kind says.
struct EntryCalling {
  Shown (*answer)(const CaseCall &, const Showing &);
  CaseCall (*start)(const WindowStart &);
  std::string (*described)(const RotorEntry &, const WindowStart &);
};

#define ROTORCHECK_KIND_CALLING(kind, ...) KindCalling<ArgumentKind::kind>
#define ROTORCHECK_CALLING(name, wrapper, bytes, description)                                      \
  EntryCalling{[](const CaseCall &call, const Showing &how) {                                      \
                 return ROTORCHECK_KIND_CALLING description::Answer(wrapper, call, how);           \
               },                                                                                  \
               ROTORCHECK_KIND_CALLING description::Start,                                         \
               ROTORCHECK_KIND_CALLING description::Described},
constexpr EntryCalling EntryCallings[] = {TESSARIN_ENTRIES(ROTORCHECK_CALLING)};
#undef ROTORCHECK_CALLING
#undef ROTORCHECK_KIND_CALLING

const EntryCalling &callingOf(const RotorEntry &listed) {
  return EntryCallings[static_cast<std::size_t>(&listed - RotorEntries.data())];
}

} // namespace

WindowStart::WindowStart() : layout_(ParseLayout(TForm6Layout())) {}

const std::wstring &WindowStart::Stored(std::wstring_view control,
                                        std::wstring_view property) const {
  const LayoutRecord *record = layout_.FindControl(control);
  const LayoutValue *value = record != nullptr ? record->Find(property) : nullptr;
  if (value == nullptr)
    throw std::logic_error("the window's stored layout has no " + ToUtf8(property) + " for " +
                           ToUtf8(control));
  return value->AsText();
}

// The result is still shown with the user's separator, as the window shows it.
double StoredNumber(const std::wstring &text) {
  return StrToDouble(text, TFormatSettings{L'.'});
}

std::vector<CaseCall> StartCalls(const std::vector<RotorEntry> &entries) {
  const WindowStart start;
  std::vector<CaseCall> calls;
  for (const RotorEntry &entry : entries) {
    CaseCall call = callingOf(*EntryNamed(entry.name)).start(start);
    call.entry = entry.name;
    calls.push_back(std::move(call));
  }
  return calls;
}

// One line per kind of arguments, naming the entries that take them
// ("Multiply, Add"), in the order the list first names them.
std::string SampleArguments() {
  const WindowStart start;
  std::vector<std::pair<std::string, std::string>> lines; // entries, their arguments
  for (const RotorEntry &entry : RotorEntries) {
    const std::string arguments = callingOf(entry).described(entry, start);
    const auto same = std::find_if(lines.begin(), lines.end(),
                                   [&](const auto &line) { return line.second == arguments; });
    const std::string name(entry.name);
    if (same != lines.end())
      same->first += ", " + name;
    else
      lines.emplace_back(name, arguments);
  }
  std::string note = "made through TessarinTest's own wrappers, with the window's values:";
  constexpr std::size_t NameColumn = 18;
  for (const auto &[entries, arguments] : lines)
    note += "\n  " + entries +
            std::string(NameColumn - std::min(entries.size(), NameColumn - 2), ' ') + arguments;
  return note;
}

LoadedLibrary LoadForCalls(const std::wstring &path) {
  const std::wstring folder = path.substr(0, path.find_last_of(L"\\/"));
  SetDllDirectoryW(folder.c_str());
  LoadedLibrary library;
  const ForeignLoad load = LoadForeignLibrary(path.c_str());
  library.module = load.module;
  if (load.startupChange)
    library.startupChange = startupChangeText(*load.startupChange);
  if (library.module == nullptr) {
    library.errorCode = load.error;
    library.error = "Windows could not load it: error " + std::to_string(load.error) + " (" +
                    systemMessage(load.error) + ")";
  }
  return library;
}

CallOutcome CallEntry(const CaseCall &call, HMODULE library, CallsFor purpose,
                      const WindowStart &start) {
  CallOutcome outcome{CallOutcome::Kind::Returned, CallText(call), {}, {}, {}};
  const RotorEntry *entry = EntryNamed(call.entry);
  if (entry == nullptr || GetProcAddress(library, call.entry.c_str()) == nullptr) {
    outcome.kind = CallOutcome::Kind::NotFound;
    outcome.message = "GetProcAddress does not find it: the library does not export it under "
                      "this name, or forwards it to a DLL that lacks it";
    return outcome;
  }
  const bool forCases = purpose == CallsFor::Cases;
  const Showing how{*entry, start, forCases ? FileFormat : FormatSettings, forCases};
  try {
    outcome.shown = callingOf(*entry).answer(call, how);
  } catch (const EContractBreach &breach) {
    outcome.kind = CallOutcome::Kind::Breach;
    outcome.message = text(forCases ? breach.Message() : breach.Finding());
    outcome.fix = text(breach.Fix());
  } catch (const Exception &fault) {
    outcome.kind = CallOutcome::Kind::Faulted;
    outcome.message = text(fault.Message());
  } catch (const std::exception &fault) {
    outcome.kind = CallOutcome::Kind::Faulted;
    outcome.message = fault.what();
  }
  return outcome;
}
