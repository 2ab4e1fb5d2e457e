#pragma once
// Runs rotorcheck.exe as a user would and collects what it prints.
#include "NotCopyable.h"

#include <filesystem>
#include <string>
#include <vector>

struct RotorcheckRun {
  int exitStatus = -1;
  std::string output; // stdout and stderr, UTF-8
};

struct RunSettings {
  std::filesystem::path executable; // default: the rotorcheck.exe beside the tests
  std::filesystem::path workingDirectory;
  std::wstring path; // the PATH the tool runs with; default: the test's own
};

RotorcheckRun RunRotorcheck(const std::vector<std::wstring> &arguments,
                            const RunSettings &settings = {});

std::filesystem::path RotorcheckExecutable();

// A fresh folder under the temporary folder, removed with its contents.
class TempFolder : NotCopyable {
public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path &path() const { return path_; }

private:
  std::filesystem::path path_;
};
