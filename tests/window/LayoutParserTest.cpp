/*
 * Feeds short layout texts straight to ParseLayout, with no form or window behind them.
 * Well-formed texts come back as a LayoutDocument holding one form record and its controls in
 * written order, and the tests look properties up by name and read them as number, text or
 * identifier. Malformed texts go through ExpectLayoutErrors together with the line and the message
 * expected for each. The tests share no state, so they can run in any order.
 */
#include "LayoutErrors.h"
#include "forms/Layout.h"

#include <gtest/gtest.h>

namespace {

TEST(LayoutParser, ReadsRecordsWithDefaultsFirstAndOwnValuesAfter) {
  const LayoutDocument document =
      ParseLayout("# a comment\r\n"
                  "form Main TMain ClientWidth=651 Caption=\"Main\"\r\n"
                  "\r\n"
                  "defaults TPanel Color=clMoneyGreen Caption=\" \"\n"
                  "  control p TPanel Main Caption=\"x \\\"y\\\" \\\\\" Left=-3\n"
                  "control q TPanel p Options=[] Text=\"Gr\xC3\xB6\xC3\x9F\x65\"\n");
  EXPECT_EQ(document.form.name, L"Main");
  EXPECT_EQ(document.form.kind, L"TMain");
  EXPECT_EQ(document.form.line, 2);
  EXPECT_EQ(document.form.Find(L"ClientWidth")->AsInt(), 651);
  ASSERT_EQ(document.controls.size(), 2u);

  const LayoutRecord &p = document.controls[0];
  EXPECT_EQ(p.line, 5);
  EXPECT_EQ(p.parent, L"Main");
  // Two defaults plus two own values: Caption is stored twice, at index 1 from the defaults and at
  // index 2 from the control. Find must therefore return the later one.
  ASSERT_EQ(p.properties.size(), 4u);
  EXPECT_EQ(p.properties[0].name, L"Color");
  EXPECT_EQ(p.properties[0].line, 4); // a default keeps the line it was given on
  EXPECT_EQ(p.properties[2].value.AsText(), L"x \"y\" \\");
  EXPECT_EQ(p.Find(L"Caption")->AsText(), L"x \"y\" \\"); // its own value wins
  EXPECT_EQ(p.Find(L"Left")->AsInt(), -3);

  const LayoutRecord &q = document.controls[1];
  EXPECT_EQ(q.parent, L"p");
  EXPECT_EQ(q.Find(L"Options")->AsIdentifier(), L"[]");
  // The final e is written \x65 in the input because a plain e after \x9F would be read as another
  // digit of that hex escape.
  EXPECT_EQ(q.Find(L"Text")->AsText(), L"Gr\u00f6\u00dfe");
  EXPECT_TRUE(q.Find(L"Text")->quoted);
  EXPECT_FALSE(q.Find(L"Options")->quoted);
  // An absent property gives a null pointer, so a lookup that may fail has to be checked before
  // use.
  EXPECT_EQ(q.Find(L"Missing"), nullptr);
}

TEST(LayoutParser, KeepsBlanksInsideQuotedTexts) {
  const LayoutDocument document =
      ParseLayout("form F T\ncontrol a TButton F Caption=\" Multiply Doubles\" Text=\" \"\n");
  EXPECT_EQ(document.controls[0].Find(L"Caption")->AsText(), L" Multiply Doubles");
  EXPECT_EQ(document.controls[0].Find(L"Text")->AsText(), L" ");
}

TEST(LayoutParser, FaultsNameTheirLine) {
  const LayoutErrorCase cases[] = {
      LayoutErrorCase{"", 1, L"no form record"},
      LayoutErrorCase{"# only a comment\n\n", 3, L"no form record"},
      LayoutErrorCase{"control b TButton F\n", 1, L"form record must come first"},
      LayoutErrorCase{"form F T\nform G T\n", 2, L"a second form record"},
      LayoutErrorCase{"form F\n", 1, L"the form's class"},
      LayoutErrorCase{"form F T\nwidget x\n", 2, L"unknown record"},
      LayoutErrorCase{"form F T\ncontrol b TButton\n", 2, L"the control's parent"},
      LayoutErrorCase{"form F T\ncontrol b TButton F Caption=\"x\n", 2, L"unterminated"},
      LayoutErrorCase{"form F T\ncontrol b TButton F Caption\n", 2, L"expected \"=\""},
      LayoutErrorCase{"form F T\ncontrol b TButton F Left=\n", 2, L"missing value of Left"},
      LayoutErrorCase{"form F T\n\ncontrol b TButton F Caption=\"a\\n\"\n", 3, L"unknown escape"},
      LayoutErrorCase{"form F T Caption=\"x\"y\n", 1, L"unexpected character"},
      LayoutErrorCase{"form F T\ncontrol b TButton F\ncontrol b TLabel F\n", 3,
                      L"a second control named b"},
      LayoutErrorCase{"form F T\ncontrol F TButton F\n", 2, L"a second control named F"},
      LayoutErrorCase{"form F T\ncontrol b TButton F =1\n", 2, L"property name"},
      LayoutErrorCase{"form F T\ncontrol b TButton F Caption=\"\xFF\"\n", 2, L"UTF-8"}};
  ExpectLayoutErrors(cases, [](const char *text) { ParseLayout(text); });
}

} // namespace
