/*
 * Opens the built program as a data file, so none of its code runs, and hands out views of its
 * resources. The constructor takes the path from the environment and loads the module, which the
 * destructor frees. Resource copies nothing: its spans point into the mapped module and end with
 * the ProductImage.
 */
#include "ProductImage.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {
// Cuts each character down to a char, so only ASCII text survives; used here for error messages.
std::string Narrow(const std::wstring &text) {
  return std::string(text.begin(), text.end());
}

std::wstring Describe(LPCWSTR name) {
  return IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                              : std::wstring(name);
}

// names carries the address of the vector that ResourceNames fills. Returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
  reinterpret_cast<std::vector<std::wstring> *>(names)->push_back(Describe(name));
  return TRUE;
}
} // namespace

std::wstring ProductExePath() {
  const wchar_t *value = _wgetenv(L"TT_PRODUCT_EXE");
  if (value == nullptr || *value == L'\0')
    throw std::runtime_error("TT_PRODUCT_EXE is not set: configure with TT_PRODUCT_DIR");
  std::wstring path = value;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

ProductImage::ProductImage()
    : path_(ProductExePath()),
      module_(LoadLibraryExW(path_.c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {
  if (module_ == nullptr)
    throw std::runtime_error("cannot open " + Narrow(path_) + " (error " +
                             std::to_string(GetLastError()) + "): build the product first");
}

ProductImage::~ProductImage() {
  FreeLibrary(module_);
}

std::span<const std::byte> ProductImage::Resource(LPCWSTR type, LPCWSTR name) const {
  // FindResourceW takes the name before the type, the reverse of this method's order.
  HRSRC info = FindResourceW(module_, name, type);
  HGLOBAL loaded = info ? LoadResource(module_, info) : nullptr;
  const void *bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes == nullptr)
    throw std::runtime_error("no resource " + Narrow(Describe(name)) + " of type " +
                             Narrow(Describe(type)) + " in " + Narrow(path_));
  return {static_cast<const std::byte *>(bytes), SizeofResource(module_, info)};
}

std::vector<std::wstring> ProductImage::ResourceNames(LPCWSTR type) const {
  std::vector<std::wstring> names;
  EnumResourceNamesW(module_, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}
