#pragma once
// The kinds of arguments the entries take, as the entries' list names them
// (RotorEntries.h), and what each kind says of an entry: its inputs in a
// call, how the call is written, what its answer shows and how a case file
// writes that. One row per kind; the calling child adds how each kind is
// called through its wrapper and where its start values come from
// (child/EntryCalls.cpp), and does not compile for a kind without it.
// Portable.
#include <array>
#include <cstddef>
#include <string_view>

enum class ArgumentKind { OneText, TwoDoubles, NoArguments, TwoTexts, TwoFlags };

// How a case file writes a text the answer shows, so that equal answers
// compare equal: a double as the window converts it, a whole number, a
// flag's on or off, or a text as it is.
enum class AnswerForm { Text, Number, WholeNumber, Flag };

struct ArgumentKindTraits {
  ArgumentKind kind;
  std::string_view words;   // in a fix: "two doubles"
  std::size_t numbers;      // a call's inputs: doubles
  std::size_t flags;        // and flags
  std::string_view buffers; // the call's arguments when it is given buffers: "buffer1, buffer2"
  std::size_t shownTexts;   // the texts the window shows for an answer, one per control
  AnswerForm answer;        // what they are (a flag is shown as a state, not as a text)
};

inline constexpr std::array<ArgumentKindTraits, 5> ArgumentKinds{{
    {ArgumentKind::OneText, "one text pointer", 0, 0, "buffer", 1, AnswerForm::Text},
    {ArgumentKind::TwoDoubles, "two doubles", 2, 0, "", 1, AnswerForm::Number},
    {ArgumentKind::NoArguments, "no arguments", 0, 0, "", 1, AnswerForm::WholeNumber},
    {ArgumentKind::TwoTexts, "two text pointers", 0, 0, "buffer1, buffer2", 2, AnswerForm::Text},
    {ArgumentKind::TwoFlags, "two 32-bit flags", 0, 2, "", 1, AnswerForm::Flag},
}};

// The kind's row: the table holds one per kind, in the enumeration's order.
constexpr const ArgumentKindTraits &KindTraits(ArgumentKind kind) {
  return ArgumentKinds[static_cast<std::size_t>(kind)];
}

constexpr bool EachKindHasItsRow() {
  for (std::size_t i = 0; i < ArgumentKinds.size(); ++i)
    if (static_cast<std::size_t>(ArgumentKinds[i].kind) != i)
      return false;
  return static_cast<std::size_t>(ArgumentKind::TwoFlags) + 1 == ArgumentKinds.size();
}
static_assert(EachKindHasItsRow(), "ArgumentKinds needs one row per kind, in the kinds' order");
