// Long runs of every command of the test window, in this process: each case
// clicks one control thousands of times through the message loop, errors
// included, and the process must hold no more GDI objects, USER objects,
// handles or private memory afterwards than after its warm-up, within a small
// fixed allowance. Between batches each case checks that the clicks did their
// work, so a case that stopped clicking would fail too.
#include "BoxAnswer.h"
#include "ProcessCounters.h"
#include "RotorFixture.h"
#include "forms/Application.h"
#include "uTessarinTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

// What a run may grow by without counting as a leak: caches the system
// fills once, heap pages that fragmentation leaves behind. A leak of one
// object or a few bytes per click shows up far beyond these.
constexpr long GdiAllowance = 4;
constexpr long UserAllowance = 4;
constexpr long HandleAllowance = 8;
constexpr long long PrivateBytesAllowance = 128 * 1024;

enum class Boxes {
  None,     // the command shows none; MessageBoxW answers at once should one come
  Answered, // MessageBoxW answers at once: thousands of clicks
  Real,     // the system's box opens and is closed: some 50 ms each under Wine, so fewer clicks
};

// What a case's clicks build up and what they leave in the window.
struct SoakState {
  std::wstring string1, string2; // the captions before any click
  bool ledBefore = false;        // the clicked LED before a batch
};

struct SoakCase {
  const char *name;
  const wchar_t *fixture;
  const wchar_t *control; // the control clicked
  int warmUp;             // clicks before the first reading: caches fill, the library loads
  int clicks;             // clicks between the two readings
  int batch;              // clicks between checks; odd, so that each batch toggles an LED
  Boxes boxes;
  const wchar_t *boxText; // what every box says (its start), or nullptr for none
  const wchar_t *ebA;     // put into ebA first, or nullptr
  // Before each batch: undo what clicks build up, mark what they change.
  void (*prepare)(TForm6 &form, SoakState &state);
  // After each batch of clicks.
  void (*verify)(TForm6 &form, const SoakState &state, int clicks);
};

void Nothing(TForm6 &, SoakState &) {}

void ClearResult(TForm6 &form, SoakState &) {
  form.ebResult->SetText(L"");
}

void ExpectSum(TForm6 &form, const SoakState &, int) {
  EXPECT_EQ(form.ebResult->Text(), L"580.245");
}

void ExpectProduct(TForm6 &form, const SoakState &, int) {
  EXPECT_EQ(form.ebResult->Text(), L"56393.342784");
}

void ExpectResultUntouched(TForm6 &form, const SoakState &, int) {
  EXPECT_EQ(form.ebResult->Text(), L"");
}

void RestoreStrings(TForm6 &form, SoakState &state) {
  if (state.string1.empty()) {
    state.string1 = form.lblString1->Caption();
    state.string2 = form.lblString2->Caption();
  }
  form.lblString1->SetCaption(state.string1);
  form.lblString2->SetCaption(state.string2);
}

std::wstring Repeated(const std::wstring &text, int times) {
  std::wstring result;
  for (int i = 0; i < times; ++i)
    result += text;
  return result;
}

void ExpectStringsAppended(TForm6 &form, const SoakState &state, int clicks) {
  EXPECT_EQ(form.lblString1->Caption(), state.string1 + Repeated(L": clockwise", clicks));
  EXPECT_EQ(form.lblString2->Caption(), state.string2 + Repeated(L": counter-clockwise", clicks));
}

void ExpectStringsUntouched(TForm6 &form, const SoakState &state, int) {
  EXPECT_EQ(form.lblString1->Caption(), state.string1);
  EXPECT_EQ(form.lblString2->Caption(), state.string2);
}

void BothOnResultOff(TForm6 &form, SoakState &) {
  form.ledA->SetChecked(true);
  form.ledB->SetChecked(true);
  form.ledResult->SetChecked(false);
}

void ExpectResultOn(TForm6 &form, const SoakState &, int) {
  EXPECT_TRUE(form.ledResult->Checked());
}

void RememberLedA(TForm6 &form, SoakState &state) {
  state.ledBefore = form.ledA->Checked();
}

void RememberLedB(TForm6 &form, SoakState &state) {
  state.ledBefore = form.ledB->Checked();
}

void ExpectLedAToggled(TForm6 &form, const SoakState &state, int clicks) {
  EXPECT_EQ(form.ledA->Checked(), state.ledBefore != (clicks % 2 == 1));
}

void ExpectLedBToggled(TForm6 &form, const SoakState &state, int clicks) {
  EXPECT_EQ(form.ledB->Checked(), state.ledBefore != (clicks % 2 == 1));
}

void ClearAzimuth(TForm6 &form, SoakState &) {
  form.lblGetAzimuth->SetCaption(L"");
}

void ExpectAzimuth(TForm6 &form, const SoakState &, int) {
  EXPECT_EQ(form.lblGetAzimuth->Caption(), L"271");
}

void ExpectAzimuthOfOwnHandler(TForm6 &form, const SoakState &, int) {
  EXPECT_EQ(form.lblGetAzimuth->Caption(), L"-1");
}

// broken_exceptions reads the exception its getAzimuth raises when it loads,
// which is at the first click.
void RaiseOwnCodeAndClearAzimuth(TForm6 &form, SoakState &state) {
  SetEnvironmentVariableW(L"BROKEN_EXCEPTIONS_KIND", L"14");
  ClearAzimuth(form, state);
}

void ExpectAzimuthUntouched(TForm6 &form, const SoakState &, int) {
  EXPECT_EQ(form.lblGetAzimuth->Caption(), L"");
}

void ExpectSpinValuesKept(TForm6 &form, const SoakState &, int) {
  EXPECT_EQ(form.nsInt1->ValueAsInt(), 11);
  EXPECT_EQ(form.nsInt2->ValueAsInt(), 13);
}

void NoCheck(TForm6 &, const SoakState &, int) {}

constexpr wchar_t VersionText[] = L"Version: check rotor 2.5 and numChar = 25";
constexpr wchar_t BadNumberText[] = L"'12x' is not a valid floating point value.";
constexpr wchar_t FaultText[] = L"Access violation at address ";
constexpr wchar_t OverrunText[] =
    L"\"ReturnTwoStrings\" in rotor.dll wrote past the end of the 256-byte text buffer Str2";
constexpr wchar_t ChangedRegisterText[] = L"\"getAzimuth\" in rotor.dll changed the register ";
constexpr wchar_t OwnCodeText[] = L"Exception E1234567 at address ";

const SoakCase Cases[] = {
    {"Version", L"rc_exact", L"btnVersion", 250, 10000, 125, Boxes::Answered, VersionText, nullptr,
     Nothing, NoCheck},
    {"VersionRealBoxes", L"rc_exact", L"btnVersion", 25, 100, 25, Boxes::Real, VersionText, nullptr,
     Nothing, NoCheck},
    {"AddDoubles", L"rc_exact", L"btnAddDouble", 250, 10000, 125, Boxes::None, nullptr, nullptr,
     ClearResult, ExpectSum},
    {"MultiplyDoubles", L"rc_exact", L"btnMultiplyDoubles", 250, 10000, 125, Boxes::None, nullptr,
     nullptr, ClearResult, ExpectProduct},
    // The captions grow with every click, and each is measured to size its
    // label: short batches keep them short.
    {"ReturnTwoStrings", L"rc_exact", L"btnReturnTwoStrings", 250, 10000, 25, Boxes::None, nullptr,
     nullptr, RestoreStrings, ExpectStringsAppended},
    {"AND", L"rc_exact", L"btnAND", 250, 10000, 125, Boxes::None, nullptr, nullptr, BothOnResultOff,
     ExpectResultOn},
    {"LedA", L"rc_exact", L"ledA", 250, 10000, 125, Boxes::None, nullptr, nullptr, RememberLedA,
     ExpectLedAToggled},
    {"LedB", L"rc_exact", L"ledB", 250, 10000, 125, Boxes::None, nullptr, nullptr, RememberLedB,
     ExpectLedBToggled},
    {"GetAzimuth", L"rc_exact", L"btnGetAzimuth", 250, 10000, 125, Boxes::None, nullptr, nullptr,
     ClearAzimuth, ExpectAzimuth},
    {"AddIntegers", L"rc_exact", L"AddIntegers", 250, 10000, 125, Boxes::None, nullptr, nullptr,
     Nothing, ExpectSpinValuesKept},
    {"BadNumber", L"rc_exact", L"btnAddDouble", 250, 10000, 125, Boxes::Answered, BadNumberText,
     L"12x", ClearResult, ExpectResultUntouched},
    {"BadNumberRealBoxes", L"rc_exact", L"btnAddDouble", 25, 100, 25, Boxes::Real, BadNumberText,
     L"12x", ClearResult, ExpectResultUntouched},
    {"FaultingEntry", L"rc_fault", L"btnGetAzimuth", 250, 10000, 125, Boxes::Answered, FaultText,
     nullptr, ClearAzimuth, ExpectAzimuthUntouched},
    {"FaultingEntryRealBoxes", L"rc_fault", L"btnGetAzimuth", 25, 100, 25, Boxes::Real, FaultText,
     nullptr, ClearAzimuth, ExpectAzimuthUntouched},
    // Each click takes and gives back guarded buffers, one of them overrun.
    {"OverrunBuffer", L"broken_buffers", L"btnReturnTwoStrings", 250, 10000, 125, Boxes::Answered,
     OverrunText, nullptr, RestoreStrings, ExpectStringsUntouched},
    {"ChangedRegister", L"broken_convention", L"btnGetAzimuth", 250, 10000, 125, Boxes::Answered,
     ChangedRegisterText, nullptr, ClearAzimuth, ExpectAzimuthUntouched},
    // The library handles its own access violation at every click.
    {"SelfHandledFault", L"sound_handlers", L"btnGetAzimuth", 250, 10000, 125, Boxes::None, nullptr,
     nullptr, ClearAzimuth, ExpectAzimuthOfOwnHandler},
    {"UnnamedException", L"broken_exceptions", L"btnGetAzimuth", 250, 10000, 125, Boxes::Answered,
     OwnCodeText, nullptr, RaiseOwnCodeAndClearAzimuth, ExpectAzimuthUntouched},
};

// Failure messages name the case.
void PrintTo(const SoakCase &soak, std::ostream *out) {
  *out << soak.name;
}

// Posts one click as the user's arrives: BM_CLICK for a button, a press and
// release at the lamp for an LED.
void PostClick(TControl &control) {
  if (auto *led = dynamic_cast<TAbLED *>(&control)) {
    const RECT lamp = led->LampRect();
    const LPARAM at = MAKELPARAM((lamp.left + lamp.right) / 2, (lamp.top + lamp.bottom) / 2);
    PostMessageW(control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(control.Handle(), WM_LBUTTONUP, 0, at);
  } else {
    PostMessageW(control.Handle(), BM_CLICK, 0, 0);
  }
}

class Soak : public testing::TestWithParam<SoakCase> {
protected:
  void SetUp() override {
    const SoakCase &soak = GetParam();
    fixture = std::make_unique<ScopedRotorFixture>(soak.fixture);
    if (soak.boxes == Boxes::Real)
      closer.emplace();
    else
      answerer.emplace();
    Application.Initialize();
    form = std::make_unique<TForm6>();
    form->Show(SW_SHOWNORMAL);
    SetForegroundWindow(form->Handle());
    Application.ProcessMessages();
    control = form->FindControl(soak.control);
    ASSERT_NE(control, nullptr);
    if (soak.ebA != nullptr)
      form->ebA->SetText(soak.ebA);
  }

  void TearDown() override {
    form.reset();
    Application.ProcessMessages();
  }

  const BoxLog &boxes() const { return closer ? closer->Log() : answerer->Log(); }

  // Clicks in batches, checking after each; returns when all are done or a
  // check failed.
  void clickAndCheck(int clicks) {
    const SoakCase &soak = GetParam();
    for (int done = 0; done < clicks && !HasFailure();) {
      const int batch = std::min(soak.batch, clicks - done);
      soak.prepare(*form, state);
      Application.ProcessMessages();
      const int boxesBefore = boxes().shown;
      if (soak.boxes == Boxes::Real) {
        // A modal box's own loop would take the next posted click: one at a time.
        for (int i = 0; i < batch; ++i) {
          PostClick(*control);
          Application.ProcessMessages();
        }
      } else {
        for (int i = 0; i < batch; ++i)
          PostClick(*control);
        Application.ProcessMessages();
      }
      done += batch;
      soak.verify(*form, state, batch);
      checkBoxes(boxes().shown - boxesBefore, batch);
    }
  }

  void checkBoxes(int shown, int clicks) {
    const SoakCase &soak = GetParam();
    if (soak.boxText == nullptr) {
      EXPECT_EQ(shown, 0) << "last box: " << testing::PrintToString(boxes().lastText);
      return;
    }
    EXPECT_EQ(shown, clicks);
    EXPECT_EQ(boxes().lastText.rfind(soak.boxText, 0), 0u)
        << testing::PrintToString(boxes().lastText);
  }

  std::unique_ptr<ScopedRotorFixture> fixture;
  std::optional<RealBoxCloser> closer;
  std::optional<MessageBoxAnswerer> answerer;
  std::unique_ptr<TForm6> form;
  TControl *control = nullptr;
  SoakState state;
};

TEST_P(Soak, HoldsNoMoreAfterThousandsOfClicks) {
  const SoakCase &soak = GetParam();
  clickAndCheck(soak.warmUp);
  ASSERT_FALSE(HasFailure());
  const ProcessCounters before = ReadProcessCounters();
  const ULONGLONG start = GetTickCount64();
  clickAndCheck(soak.clicks);
  ASSERT_FALSE(HasFailure());
  const ProcessCounters after = ReadProcessCounters();
  std::printf("%d clicks in %.1f s\n  before: %s\n  after:  %s\n", soak.clicks,
              static_cast<double>(GetTickCount64() - start) / 1000, Describe(before).c_str(),
              Describe(after).c_str());
  EXPECT_LE(after.gdiObjects - before.gdiObjects, GdiAllowance);
  EXPECT_LE(after.userObjects - before.userObjects, UserAllowance);
  EXPECT_LE(after.kernelHandles - before.kernelHandles, HandleAllowance);
  EXPECT_LE(after.privateBytes - before.privateBytes, PrivateBytesAllowance);
}

INSTANTIATE_TEST_SUITE_P(Commands, Soak, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<SoakCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
