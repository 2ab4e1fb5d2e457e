// The floor of the size figure: the smallest program that brings along what
// the program's own code takes from the C++ runtime library (std::wstring and
// std::string, exceptions, std::function, RTTI, thread_local, a function-local
// static) and carries the program's own resources (manifest, version record,
// icon). Linked as the program is (static, stripped), it shows how much of the
// program's size is its own code.
#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

struct Base {
  virtual ~Base() = default;
};
struct Derived : Base {};

thread_local int depth = 0;

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  std::wstring text = L"Floor";
  text += commandLine;
  std::string narrow = "floor";
  const std::function<void(int)> append = [&](int value) { text += std::to_wstring(value); };
  append(++depth);
  const Base &object = Derived();
  try {
    if (dynamic_cast<const Derived *>(&object) == nullptr)
      throw std::runtime_error(narrow);
  } catch (const std::exception &error) {
    MessageBoxA(nullptr, error.what(), narrow.c_str(), MB_OK);
  }
  static const std::wstring title = text + L".";
  MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK);
  return 0;
}
