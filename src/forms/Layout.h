#pragma once
// A form's stored layout: a UTF-8 text, one record per line.
//
//   # a comment; blank lines are ignored
//   form <Name> <Class> <Property>=<Value>...
//   defaults <Kind> <Property>=<Value>...
//   control <Name> <Kind> <Parent> <Property>=<Value>...
//
// The one "form" record comes first and sets the window's own properties.
// Each "control" record creates one control, in the order of the records;
// <Parent> is the form's name or an earlier container control. A "defaults"
// record gives properties that every later control of that kind starts with
// (its own record may set them again). Values are either quoted texts, with
// \" and \\ as the only escapes, or bare words: numbers, true/false, names
// of constants (clBtnFace, ff1Hz), $BBGGRR colours. Places are in pixels at
// 96 pixels per inch, relative to the parent's client area. Example:
//
//   control btnVersion TButton Form6 Left=377 Top=232 Width=72 Height=25 Caption="btnVersion"
//   TabOrder=0 OnClick=btnVersionClick
//
// OnClick names the form's handler method. Every other property goes to the
// control's kind, which rejects names it does not know.
#include "LayoutValue.h"
#include "conversions/Errors.h"

#include <string>
#include <string_view>
#include <vector>

struct LayoutProperty {
  std::wstring name;
  LayoutValue value;
  int line = 0;
};

struct LayoutRecord {
  std::wstring name;
  std::wstring kind;   // the form's class, or the control's kind
  std::wstring parent; // controls only
  std::vector<LayoutProperty> properties;
  int line = 0;

  // The last value given for name, or nullptr.
  const LayoutValue *Find(std::wstring_view name) const;
};

struct LayoutDocument {
  LayoutRecord form;
  // In creation order, each with its kind's defaults before its own properties.
  std::vector<LayoutRecord> controls;

  // The control record named name, or nullptr.
  const LayoutRecord *FindControl(std::wstring_view name) const;
};

// A fault in a stored layout, with the line it was found on.
class ELayoutError : public Exception {
public:
  ELayoutError(int line, const std::wstring &message);
  int Line() const { return line_; }

private:
  int line_;
};

// Reads a stored layout; throws ELayoutError.
LayoutDocument ParseLayout(std::string_view utf8);
