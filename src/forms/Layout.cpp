/*
 * Turns layout text into a LayoutDocument, one record per line, and reports the first mistake as
 * an ELayoutError with its line number. ParseLayout cuts the text into lines, decodes each from
 * UTF-8 and hands it to the Parser, which reads it through a LineReader made for that line. The
 * Parser holds what spans lines: the document so far, the defaults of each kind and whether the
 * form was seen. Order matters: the form record comes first, and defaults reach only the controls
 * after them.
 */
#include "Layout.h"

#include "conversions/IntToStr.h"

#include <map>
#include <optional>

namespace {

// Decodes UTF-8; returns nothing for a malformed sequence.
std::optional<std::wstring> decodeUtf8(std::string_view bytes) {
  std::wstring text;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // The lead byte's high bits tell how many bytes follow; -1 marks a byte that cannot start a
    // character.
    const int extra = lead < 0x80         ? 0
                      : (lead >> 5) == 6  ? 1
                      : (lead >> 4) == 14 ? 2
                      : (lead >> 3) == 30 ? 3
                                          : -1;
    // The negative case must be tested first, since adding -1 to an unsigned index would wrap.
    if (extra < 0 || i + extra >= bytes.size())
      return std::nullopt;
    // Keeps the lead byte's payload bits, to which each further byte adds six. For C3 A9, C3
    // leaves 3, and 3 shifted by six with 29 added gives E9.
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80)
        return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    i += extra + 1;
    // Where wchar_t has 16 bits, a code past FFFF becomes a surrogate pair: 1F600 less 10000 is
    // F600, which splits into D83D and DE00.
    if (code >= 0x10000 && sizeof(wchar_t) == 2) {
      code -= 0x10000;
      text += static_cast<wchar_t>(0xD800 + (code >> 10));
      text += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    } else {
      text += static_cast<wchar_t>(code);
    }
  }
  return text;
}

bool isBareChar(wchar_t c) {
  // Brackets and commas count so that a set such as [fsBold,fsItalic] can stand unquoted; a blank
  // inside it would end the value.
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
         c == L'_' || c == L'.' || c == L'+' || c == L'-' || c == L'$' || c == L'[' || c == L']' ||
         c == L',';
}

bool isName(std::wstring_view word) {
  if (word.empty() || (word[0] >= L'0' && word[0] <= L'9'))
    return false;
  // A name may hold dots, as Font.Name does, but not the signs and brackets that values may use.
  for (wchar_t c : word)
    if (!isBareChar(c) || c == L'+' || c == L'-' || c == L'$' || c == L'[' || c == L']' ||
        c == L',')
      return false;
  return true;
}

// One record's line split into its words; a property's value keeps whether
// it was quoted.
class LineReader {
public:
  // Keeps only a view, so the line's text must outlive the reader.
  LineReader(std::wstring_view text, int line) : text_(text), line_(line) {}

  [[noreturn]] void Fail(const std::wstring &message) const { throw ELayoutError(line_, message); }

  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }

  // A plain word: a keyword, name, kind or parent.
  std::wstring Word(const wchar_t *what) {
    SkipBlanks();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && isBareChar(text_[pos_]))
      ++pos_;
    std::wstring result(text_.substr(start, pos_ - start));
    if (!isName(result) || (pos_ < text_.size() && !IsBlank(text_[pos_])))
      Fail(std::wstring(L"expected ") + what);
    return result;
  }

  LayoutProperty ReadProperty() {
    SkipBlanks();
    LayoutProperty property;
    property.line = line_;
    const std::size_t start = pos_;
    // The name runs up to "=" or a blank, so "Left = 5" fails: no blank may stand before the sign.
    while (pos_ < text_.size() && text_[pos_] != L'=' && !IsBlank(text_[pos_]))
      ++pos_;
    property.name = text_.substr(start, pos_ - start);
    if (!isName(property.name))
      Fail(L"expected a property name, found \"" + property.name + L"\"");
    if (pos_ >= text_.size() || text_[pos_] != L'=')
      Fail(L"expected \"=\" after " + property.name);
    ++pos_;
    property.value = ReadValue(property.name);
    return property;
  }

private:
  static bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_]))
      ++pos_;
  }

  LayoutValue ReadValue(const std::wstring &name) {
    LayoutValue result;
    if (pos_ < text_.size() && text_[pos_] == L'"') {
      // Quoting is remembered because it changes meaning: Caption="" is an empty text, while a
      // bare empty value is an error.
      result.quoted = true;
      for (++pos_;; ++pos_) {
        if (pos_ >= text_.size())
          Fail(L"unterminated text of " + name);
        wchar_t c = text_[pos_];
        if (c == L'"')
          break;
        if (c == L'\\') {
          if (++pos_ >= text_.size() || (text_[pos_] != L'"' && text_[pos_] != L'\\'))
            Fail(L"unknown escape in the text of " + name);
          c = text_[pos_];
        }
        result.text += c;
      }
      ++pos_;
    } else {
      while (pos_ < text_.size() && isBareChar(text_[pos_]))
        result.text += text_[pos_++];
      if (result.text.empty())
        Fail(L"missing value of " + name);
    }
    // Values must be set apart by blanks, so "a"b is refused rather than read as two parts.
    if (pos_ < text_.size() && !IsBlank(text_[pos_]))
      Fail(L"unexpected character after the value of " + name);
    return result;
  }

  std::wstring_view text_;
  int line_;
  std::size_t pos_ = 0;
};

class Parser {
public:
  void Record(std::wstring_view text, int line) {
    LineReader reader(text, line);
    // Skips blank lines and those whose first visible character is "#". A "#" further along starts
    // no comment.
    if (reader.AtEnd() || text.find_first_not_of(L" \t") == text.find(L'#'))
      return;
    const std::wstring keyword = reader.Word(L"form, defaults or control");
    if (keyword == L"form")
      ReadForm(reader, line);
    else if (keyword == L"defaults")
      ReadDefaults(reader);
    else if (keyword == L"control")
      ReadControl(reader, line);
    else
      reader.Fail(L"unknown record \"" + keyword + L"\"");
  }

  LayoutDocument Finish(int lastLine) {
    if (!haveForm_)
      throw ELayoutError(lastLine, L"no form record");
    // Moves the document out, so the parser is spent after this call.
    return std::move(document_);
  }

private:
  void ReadForm(LineReader &reader, int line) {
    if (haveForm_)
      reader.Fail(L"a second form record");
    LayoutRecord &form = document_.form;
    form.line = line;
    form.name = reader.Word(L"the form's name");
    form.kind = reader.Word(L"the form's class");
    ReadProperties(reader, form.properties);
    haveForm_ = true;
  }

  void ReadDefaults(LineReader &reader) {
    RequireForm(reader);
    // A second defaults record for the same kind adds to the first, as the list is looked up and
    // not replaced.
    std::vector<LayoutProperty> &kindDefaults = defaults_[reader.Word(L"a control kind")];
    ReadProperties(reader, kindDefaults);
  }

  void ReadControl(LineReader &reader, int line) {
    RequireForm(reader);
    LayoutRecord record;
    record.line = line;
    record.name = reader.Word(L"the control's name");
    record.kind = reader.Word(L"the control's kind");
    record.parent = reader.Word(L"the control's parent");
    // The form's name is taken too, because a parent of that name means the form itself.
    if (record.name == document_.form.name || document_.FindControl(record.name) != nullptr)
      reader.Fail(L"a second control named " + record.name);
    // The defaults are copied in before the control's own properties are read, so its own come
    // later in the list and win in Find.
    if (const auto found = defaults_.find(record.kind); found != defaults_.end())
      record.properties = found->second;
    ReadProperties(reader, record.properties);
    document_.controls.push_back(std::move(record));
  }

  void RequireForm(const LineReader &reader) const {
    if (!haveForm_)
      reader.Fail(L"the form record must come first");
  }

  static void ReadProperties(LineReader &reader, std::vector<LayoutProperty> &properties) {
    while (!reader.AtEnd())
      properties.push_back(reader.ReadProperty());
  }

  LayoutDocument document_;
  std::map<std::wstring, std::vector<LayoutProperty>> defaults_;
  bool haveForm_ = false;
};

} // namespace

const LayoutValue *LayoutRecord::Find(std::wstring_view wanted) const {
  // Searches from the end, so that of several values for one name the last one counts.
  for (auto it = properties.rbegin(); it != properties.rend(); ++it)
    if (it->name == wanted)
      return &it->value;
  return nullptr;
}

const LayoutRecord *LayoutDocument::FindControl(std::wstring_view wanted) const {
  for (const LayoutRecord &control : controls)
    if (control.name == wanted)
      return &control;
  return nullptr;
}

ELayoutError::ELayoutError(int line, const std::wstring &message)
    : Exception(L"Layout line " + IntToStr(line) + L": " + message), line_(line) {}

LayoutDocument ParseLayout(std::string_view utf8) {
  Parser parser;
  int line = 0;
  // Runs once even for empty text, and once more after a final newline, so a missing form is
  // reported at a line of at least 1. Without a newline left, start passes the size and the loop
  // ends.
  for (std::size_t start = 0; start <= utf8.size();) {
    ++line;
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos)
      end = utf8.size();
    std::string_view bytes = utf8.substr(start, end - start);
    // Drops the carriage return of a CRLF line end, which would otherwise count as part of the
    // last word.
    if (!bytes.empty() && bytes.back() == '\r')
      bytes.remove_suffix(1);
    const std::optional<std::wstring> text = decodeUtf8(bytes);
    if (!text)
      throw ELayoutError(line, L"not valid UTF-8");
    parser.Record(*text, line);
    start = end + 1;
  }
  return parser.Finish(line);
}
