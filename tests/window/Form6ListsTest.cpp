// The form's field and handler lists against its stored layout. A control,
// a kind or a handler renamed in one place only is caught here, in a unit
// test, rather than as an error box when the program starts.
#include "forms/Layout.h"
#include "uTessarinTest.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

const LayoutDocument &StoredLayout() {
  static const LayoutDocument layout = ParseLayout(TForm6Layout());
  return layout;
}

TEST(Form6Lists, TheFieldsAreTheLayoutsControlsWithTheirKinds) {
  std::map<std::wstring, std::wstring> fields;
  for (const TForm6FieldName &field : TForm6FieldNames)
    EXPECT_TRUE(fields.emplace(field.name, field.kind).second)
        << "field listed twice: " << testing::PrintToString(std::wstring(field.name));
  std::map<std::wstring, std::wstring> controls;
  for (const LayoutRecord &record : StoredLayout().controls)
    controls.emplace(record.name, record.kind);
  EXPECT_EQ(fields, controls) << "fields (name, kind) against the layout's controls";
}

TEST(Form6Lists, TheHandlersAreTheLayoutsClickNames) {
  std::set<std::wstring> handlers;
  for (const std::wstring_view handler : TForm6HandlerNames)
    EXPECT_TRUE(handlers.emplace(handler).second)
        << "handler listed twice: " << testing::PrintToString(std::wstring(handler));
  std::set<std::wstring> clicks;
  for (const LayoutRecord &record : StoredLayout().controls)
    if (const LayoutValue *onClick = record.Find(L"OnClick"))
      clicks.insert(onClick->AsIdentifier());
  EXPECT_EQ(handlers, clicks) << "handlers against the layout's OnClick names";
}

} // namespace
