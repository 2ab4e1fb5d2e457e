// TForm6 in this process, read as a screen reader reads it: every LED and
// number box says its role, name and state or value, at start and after the
// commands that change them; the LEDs with a click handler are toggled by
// their default action, the spin boxes stepped by their arrows'; changes are
// announced; an object kept after its window is gone fails cleanly.
#include "CommandWindow.h"
#include "MessagePump.h"
#include "RotorFixture.h"
#include "ScreenReader.h"
#include "conversions/FormatSettings.h"
#include "forms/Application.h"

#include <gtest/gtest.h>

namespace {

class Accessibility : public CommandWindow {
protected:
  // Asks the control's window for its object, failing the test without one.
  AccessiblePtr ObjectOf(const TControl *control) {
    AccessiblePtr object = AccessibleOf(control->Handle());
    EXPECT_NE(object, nullptr) << testing::PrintToString(control->Name);
    return object;
  }
  // A screen reader's default action on the element, and what it does once
  // the window has handled it.
  HRESULT DoDefaultAction(IAccessible &object, long child = CHILDID_SELF) {
    const HRESULT result = object.accDoDefaultAction(ChildId(child));
    Application.ProcessMessages();
    return result;
  }

  ComScope com; // before the window, after it at the end
};

Heard LedHeard(const wchar_t *caption, long state, bool clickable) {
  Heard heard{ROLE_SYSTEM_CHECKBUTTON, caption, state, std::nullopt, std::nullopt};
  if (clickable)
    heard.defaultAction = L"Toggle";
  else
    heard.state |= STATE_SYSTEM_READONLY;
  return heard;
}

Heard BoxHeard(long role, const wchar_t *name, const wchar_t *value) {
  return Heard{role, name, STATE_SYSTEM_FOCUSABLE, value, std::nullopt};
}

TEST_F(Accessibility, EveryPaintedControlSaysWhatItShowsAtStart) {
  struct Case {
    TControl *control;
    Heard heard;
  };
  const Case cases[] = {
      {form->ledA, LedHeard(L"LED A", 0, true)},
      {form->ledB, LedHeard(L"LED B", 0, true)},
      {form->ledResult, LedHeard(L"Led Result", 0, false)},
      {form->nsInt1, BoxHeard(ROLE_SYSTEM_SPINBUTTON, L"nsInt1", L"11")},
      {form->nsInt2, BoxHeard(ROLE_SYSTEM_SPINBUTTON, L"nsInt2", L"13")},
      {form->neResult, BoxHeard(ROLE_SYSTEM_TEXT, L"neResult", L"0")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.control->Name));
    const AccessiblePtr object = ObjectOf(c.control);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Hear(*object), c.heard);
    // Where it is and whose child it is come from the system's own object.
    HWND window = nullptr;
    EXPECT_EQ(WindowFromAccessibleObject(object.get(), &window), S_OK);
    EXPECT_EQ(window, c.control->Handle());
    RECT client{};
    GetClientRect(c.control->Handle(), &client);
    EXPECT_EQ(LocationOf(*object), PlaceOf(c.control->Handle(), client));
    IDispatch *parent = nullptr;
    EXPECT_EQ(object->get_accParent(&parent), S_OK);
    EXPECT_NE(parent, nullptr);
    if (parent != nullptr)
      parent->Release();
  }
}

TEST_F(Accessibility, TheEditThatTakesTheFocusSpeaksForItsBox) {
  for (TNumberBox *box :
       {static_cast<TNumberBox *>(form->nsInt1), static_cast<TNumberBox *>(form->neResult)}) {
    SCOPED_TRACE(testing::PrintToString(box->Name));
    const AccessiblePtr ofBox = ObjectOf(box);
    const AccessiblePtr ofEdit = AccessibleOf(box->EditHandle());
    ASSERT_NE(ofBox, nullptr);
    ASSERT_NE(ofEdit, nullptr);
    EXPECT_EQ(ofEdit.get(), ofBox.get()) << "one object for the one box";
    SetFocus(box->EditHandle());
    EXPECT_NE(StateOf(*ofBox) & STATE_SYSTEM_FOCUSED, 0);
    VARIANT focus{};
    EXPECT_EQ(ofBox->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    SetFocus(form->ebA->Handle());
    EXPECT_EQ(StateOf(*ofBox) & STATE_SYSTEM_FOCUSED, 0);
    EXPECT_EQ(ofBox->get_accFocus(&focus), S_FALSE);
  }
}

TEST_F(Accessibility, DefaultActionsToggleTheLedsAndTheResultLedHearsAnd) {
  // cmd_rotor's ANDER answers 2 for "both on" and 0 otherwise.
  ScopedRotorFixture library(L"cmd_rotor");
  const AccessiblePtr ledA = ObjectOf(form->ledA), ledB = ObjectOf(form->ledB),
                      result = ObjectOf(form->ledResult);
  ASSERT_TRUE(ledA && ledB && result);
  struct Step {
    IAccessible *toggled; // nullptr: "btnAND" is clicked
    bool a, b, result;
  };
  const Step steps[] = {
      {ledA.get(), true, false, false}, // each action runs the handler once: on, not off again
      {nullptr, true, false, false},    {ledB.get(), true, true, false},
      {nullptr, true, true, true},      {ledA.get(), false, true, true},
      {nullptr, false, true, false},
  };
  int number = 0;
  for (const Step &step : steps) {
    SCOPED_TRACE("step " + std::to_string(++number));
    if (step.toggled != nullptr)
      EXPECT_EQ(DoDefaultAction(*step.toggled), S_OK);
    else
      ClickQuietly(form->btnAND);
    EXPECT_EQ(StateOf(*ledA) & STATE_SYSTEM_CHECKED, step.a ? STATE_SYSTEM_CHECKED : 0);
    EXPECT_EQ(StateOf(*ledB) & STATE_SYSTEM_CHECKED, step.b ? STATE_SYSTEM_CHECKED : 0);
    EXPECT_EQ(StateOf(*result) & STATE_SYSTEM_CHECKED, step.result ? STATE_SYSTEM_CHECKED : 0);
    EXPECT_EQ(form->ledA->Checked(), step.a);
    EXPECT_EQ(form->ledResult->Checked(), step.result);
  }
}

TEST_F(Accessibility, TheResultLedCanBeNeitherToggledNorFocused) {
  const AccessiblePtr result = ObjectOf(form->ledResult), ledA = ObjectOf(form->ledA);
  ASSERT_TRUE(result && ledA);
  BSTR action = nullptr;
  EXPECT_EQ(result->get_accDefaultAction(ChildId(CHILDID_SELF), &action), S_FALSE);
  EXPECT_EQ(action, nullptr);
  form->ledResult->SetChecked(true);
  EXPECT_EQ(DoDefaultAction(*result), DISP_E_MEMBERNOTFOUND);
  EXPECT_TRUE(form->ledResult->Checked());
  // The LEDs take no keyboard focus, whoever asks.
  SetFocus(form->ebA->Handle());
  for (IAccessible *led : {result.get(), ledA.get()}) {
    EXPECT_EQ(led->accSelect(SELFLAG_TAKEFOCUS, ChildId(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(StateOf(*led) & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED), 0);
  }
  EXPECT_EQ(GetFocus(), form->ebA->Handle());
}

TEST_F(Accessibility, SpinArrowsStepAndTheValueIsTheCommittedText) {
  ScopedRotorFixture library(L"cmd_rotor");
  const AccessiblePtr spin = ObjectOf(form->nsInt1), sum = ObjectOf(form->neResult);
  ASSERT_TRUE(spin && sum);
  long children = 0;
  EXPECT_EQ(spin->get_accChildCount(&children), S_OK);
  EXPECT_EQ(children, 2);
  const struct {
    long child;
    const wchar_t *name;
    TAbNumSpin::TArrow arrow;
  } arrows[] = {{1, L"Increase", TAbNumSpin::TArrow::Up},
                {2, L"Decrease", TAbNumSpin::TArrow::Down}};
  for (const auto &arrow : arrows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(arrow.name)));
    EXPECT_EQ(Hear(*spin, arrow.child),
              (Heard{ROLE_SYSTEM_PUSHBUTTON, arrow.name, 0, std::nullopt, L"Press"}));
    // The element a pointer on the arrow finds, and where the arrow is.
    const ScreenPlace place = PlaceOf(form->nsInt1->Handle(), form->nsInt1->ArrowRect(arrow.arrow));
    VARIANT hit{};
    EXPECT_EQ(spin->accHitTest(place.left + place.width / 2, place.top + place.height / 2, &hit),
              S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, arrow.child);
    EXPECT_EQ(LocationOf(*spin, arrow.child), place);
  }
  IDispatch *beyond = nullptr;
  EXPECT_EQ(spin->get_accChild(ChildId(3), &beyond), E_INVALIDARG);

  const auto value = [&](IAccessible &object) { return Hear(object).value.value_or(L"(none)"); };
  EXPECT_EQ(DoDefaultAction(*spin, 1), S_OK);
  EXPECT_EQ(value(*spin), L"12");
  EXPECT_EQ(DoDefaultAction(*spin, 2), S_OK);
  EXPECT_EQ(DoDefaultAction(*spin, 2), S_OK);
  EXPECT_EQ(value(*spin), L"10");
  EXPECT_EQ(DoDefaultAction(*spin, CHILDID_SELF), DISP_E_MEMBERNOTFOUND);
  // Typed text is only an entry until Enter commits it.
  SetFocus(form->nsInt1->EditHandle());
  SetWindowTextW(form->nsInt1->EditHandle(), L"20");
  EXPECT_EQ(value(*spin), L"10");
  SendMessageW(form->nsInt1->EditHandle(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(value(*spin), L"20");
  ClickQuietly(form->AddIntegers);
  EXPECT_EQ(value(*sum), L"33");
  // The text shown, with the user's decimal separator.
  form->nsInt1->SetValue(2.5);
  EXPECT_EQ(value(*spin), L"2.5");
  FormatSettings.DecimalSeparator = L',';
  form->nsInt1->RefreshDisplay();
  EXPECT_EQ(value(*spin), L"2,5");
  FormatSettings.DecimalSeparator = L'.';
  form->nsInt1->RefreshDisplay();
}

TEST_F(Accessibility, StateAndValueChangesAreAnnounced) {
  ScopedRotorFixture library(L"cmd_rotor");
  WinEventRecorder events;
  const auto told = [](DWORD event, const TControl *control) {
    return std::vector<WinEvent>{{event, control->Handle(), OBJID_CLIENT, CHILDID_SELF}};
  };
  const std::vector<HWND> watched{form->ledA->Handle(),      form->ledB->Handle(),
                                  form->ledResult->Handle(), form->nsInt1->Handle(),
                                  form->nsInt2->Handle(),    form->neResult->Handle()};
  ClickQuietly(form->btnAND); // both off: the result stays off, nothing to tell
  EXPECT_EQ(events.Take(watched), std::vector<WinEvent>{});
  ClickQuietly(form->ledA);
  EXPECT_EQ(events.Take(watched), told(EVENT_OBJECT_STATECHANGE, form->ledA));
  ClickQuietly(form->ledB);
  ClickQuietly(form->btnAND);
  std::vector<WinEvent> expected = told(EVENT_OBJECT_STATECHANGE, form->ledB);
  expected.push_back(told(EVENT_OBJECT_STATECHANGE, form->ledResult).front());
  EXPECT_EQ(events.Take(watched), expected);
  SendMessageW(form->nsInt1->EditHandle(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(events.Take(watched), told(EVENT_OBJECT_VALUECHANGE, form->nsInt1));
  ClickQuietly(form->AddIntegers);
  EXPECT_EQ(events.Take(watched), told(EVENT_OBJECT_VALUECHANGE, form->neResult));
  ClickQuietly(form->AddIntegers); // the same sum again: nothing new to hear
  EXPECT_EQ(events.Take(watched), std::vector<WinEvent>{});
}

TEST_F(Accessibility, AnObjectKeptAfterItsWindowWentFailsCleanly) {
  AccessiblePtr led = ObjectOf(form->ledA), spin = ObjectOf(form->nsInt1);
  ASSERT_TRUE(led && spin);
  // An answer no client collected holds a reference of its own.
  const LRESULT uncollected =
      SendMessageW(form->ledB->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  ASSERT_GT(uncollected, 0);
  form.reset();
  PumpPending();
  for (IAccessible *object : {led.get(), spin.get()}) {
    BSTR name = nullptr;
    const HRESULT result = object->get_accName(ChildId(CHILDID_SELF), &name);
    EXPECT_TRUE(result == RPC_E_DISCONNECTED || result == E_FAIL) << std::hex << result;
    EXPECT_EQ(name, nullptr);
    long count = 0;
    EXPECT_TRUE(FAILED(object->get_accChildCount(&count)));
    EXPECT_TRUE(FAILED(object->accDoDefaultAction(ChildId(CHILDID_SELF))));
    EXPECT_TRUE(FAILED(object->accDoDefaultAction(ChildId(1))));
    IDispatch *parent = nullptr;
    EXPECT_TRUE(FAILED(object->get_accParent(&parent)));
    VARIANT next{};
    EXPECT_TRUE(FAILED(object->accNavigate(NAVDIR_NEXT, ChildId(CHILDID_SELF), &next)));
  }
  IAccessible *late = nullptr;
  const HRESULT collected =
      ObjectFromLresult(uncollected, __uuidof(IAccessible), 0, reinterpret_cast<void **>(&late));
  if (SUCCEEDED(collected) && late != nullptr) {
    long count = 0;
    EXPECT_TRUE(FAILED(late->get_accChildCount(&count)));
    late->Release();
  }
  led.reset(); // the last references: nothing left to free twice
  spin.reset();
}

} // namespace
