// The built program, opened as data so its resources can be read without running it.
#pragma once

#include "NotCopyable.h"

#include <windows.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// Where the program under test is: TT_PRODUCT_EXE, with Windows separators.
std::wstring ProductExePath();

class ProductImage : NotCopyable {
public:
  // Throws std::runtime_error when the program cannot be opened.
  ProductImage();
  ~ProductImage();

  HMODULE Module() const { return module_; }
  const std::wstring &Path() const { return path_; }

  // The bytes of one resource; throws std::runtime_error when there is none
  // of that type and name.
  std::span<const std::byte> Resource(LPCWSTR type, LPCWSTR name) const;
  // The names of every resource of one type; numeric ids as "#<id>".
  std::vector<std::wstring> ResourceNames(LPCWSTR type) const;

private:
  std::wstring path_;
  HMODULE module_;
};
