#pragma once
// Tables of layouts that must be refused: each case names the line the error
// must point at and a piece of its message. Header-only (the programs that use
// it link the forms).
#include "forms/Layout.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

struct LayoutErrorCase {
  const char *text; // the layout, or what is added to one
  int line;
  const wchar_t *says;
};

// build(text) must throw ELayoutError for every case, naming its line and
// with a message holding its text, prefixed "Layout line N: ".
template <class Build>
void ExpectLayoutErrors(std::span<const LayoutErrorCase> cases, Build &&build) {
  for (const LayoutErrorCase &bad : cases) {
    SCOPED_TRACE(bad.text);
    try {
      build(bad.text);
      ADD_FAILURE() << "accepted";
    } catch (const ELayoutError &error) {
      EXPECT_EQ(error.Line(), bad.line) << error.what();
      EXPECT_NE(error.Message().find(bad.says), std::wstring::npos) << error.what();
      EXPECT_EQ(error.Message().rfind(L"Layout line " + std::to_wstring(bad.line) + L": ", 0), 0u);
    }
  }
}
