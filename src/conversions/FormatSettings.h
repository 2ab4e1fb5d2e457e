#pragma once
// The user's number format: the decimal separator that StrToFloat and
// FloatToStr use by default.
#include <optional>
#include <string>

struct TFormatSettings {
  wchar_t DecimalSeparator = L'.';
};

// The program's one number format, taken from the user's locale.
extern TFormatSettings FormatSettings;

// Reads the user's decimal separator into FormatSettings. The program calls
// it at start-up and again whenever the system reports a settings change.
// Where the system has no user locale (non-Windows builds) the separator is ".".
void ReadFormatSettingsFromLocale();

// The separator a locale setting gives: its character when the setting is
// exactly one character, else "." (also when it could not be read).
wchar_t DecimalSeparatorFromSetting(const std::optional<std::wstring> &setting);
