#include "dependencies/DependencyCheck.h"

#include "dependencies/DependencyFix.h"
#include "pe/BoundedFile.h"
#include "pe/Machine.h"
#include "pe/PeContents.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>

namespace {

std::string utf8(const std::filesystem::path &path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path pathOf(const std::string &utf8Name) {
  return std::filesystem::path(std::u8string(utf8Name.begin(), utf8Name.end()));
}

bool ascii(const std::string &name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A DLL as the search found it.
struct Resolved {
  enum class State { System, Found, OtherArchitecture, Missing, NotValidImage };
  State state = State::Missing;
  std::string path;  // the file found (all but Missing, and System without a file)
  std::string where; // its folder's description
  std::uint16_t machine = 0;
  std::string whyNotValid; // NotValidImage
  std::string shadows; // Found: the system's own file of this name, which the loader passes over
  std::optional<PeExportTable> exports; // what the loader finds in it (Found, System)
  std::vector<PeImport> imports;        // Found
};

// One import of one DLL, reached through `chain` (which ends at the importer),
// or, when `forwardedBy` is set, an export of the chain's last DLL forwarded
// to another.
struct Edge {
  std::vector<std::string> chain;
  PeImport import;
  bool delayed = false;
  std::string importer;    // the DLL whose import this is, at the start of any forwards
  std::string forwardedBy; // "helper.dll forwards f"
  unsigned forwards = 0;   // how many forwarders led here
};

// The functions one DLL lacks, gathered into one finding.
struct MissingGroup {
  std::size_t finding = 0;
  std::string dll, path, tail;
  std::vector<std::string> described; // each function with how it was reached, for the message
};

// A function the DLL found lacks: its name, and the name with how the
// import reached it ("rcEnd (rcfwdmid.dll forwards rcMid to it)").
struct MissingFunction {
  std::string name, described;
};

class Walk {
public:
  Walk(std::uint16_t machine, const DllSearch &search) : machine_(machine), search_(search) {}

  DependencyCheck Run(const std::string &libraryName, const std::vector<PeImport> &imports) {
    result_.made = true;
    follow({libraryName}, imports, false);
    // The DLLs loaded at start first, so that a DLL both loaded at start and
    // delay-loaded is reported as needed at start.
    while (!now_.empty() || !later_.empty()) {
      std::deque<Edge> &queue = now_.empty() ? later_ : now_;
      const Edge edge = std::move(queue.front());
      queue.pop_front();
      visit(edge);
    }
    return std::move(result_);
  }

private:
  std::string shown(const std::string &name) const {
    return search_.importNameToUtf8 ? search_.importNameToUtf8(name) : name;
  }

  void push(Edge edge) { (edge.delayed ? later_ : now_).push_back(std::move(edge)); }

  void follow(const std::vector<std::string> &chain, const std::vector<PeImport> &imports,
              bool delayed) {
    for (const PeImport &import : imports) {
      const bool lazy = delayed || import.delayLoaded;
      push({chain, import, lazy, chain.back(), {}, 0});
    }
  }

  void visit(const Edge &edge) {
    result_.delayLoads = result_.delayLoads || edge.delayed;
    const std::string name = shown(edge.import.dll);
    const std::string fileName = DllFileName(name);
    const std::string key = DllNameKey(fileName);
    std::vector<std::string> chain = edge.chain;
    chain.push_back(name);
    const bool first = !resolved_.contains(key);
    if (first)
      resolved_[key] = resolve(fileName);
    const Resolved &dll = resolved_[key];
    if (first) {
      result_.needed.push_back(name);
      report(dll, chain, edge, fileName);
      if (dll.state == Resolved::State::Found)
        follow(chain, dll.imports, edge.delayed);
    } else {
      noteOtherChain(key, edge.chain);
    }
    if (dll.exports)
      checkFunctions(dll, chain, edge);
  }

  void report(const Resolved &dll, const std::vector<std::string> &chain, const Edge &edge,
              const std::string &fileName) {
    const std::string &name = chain.back();
    std::string context = fileName != name ? " (searched as " + fileName + ")" : "";
    if (!edge.forwardedBy.empty())
      context += " (" + edge.forwardedBy + " to it)";
    if (edge.delayed)
      context += "; needed only when a function of it is first called";
    const std::string advice =
        ascii(edge.import.dll)
            ? ""
            : "; better, give " + name +
                  " an ASCII name: the loader reads import names in the system's ANSI code "
                  "page, so another machine may read this one differently";
    DependencyFinding finding{
        DependencyFinding::Kind::Missing, edge.delayed, chain, {}, {}, {}, {}};
    switch (dll.state) {
    case Resolved::State::Missing:
      finding.message = "not found";
      finding.fix = FixForMissingDll(fileName, machine_);
      break;
    case Resolved::State::OtherArchitecture:
      finding.kind = DependencyFinding::Kind::OtherArchitecture;
      finding.foundAt = dll.path;
      finding.message = "found only as " + DescribeMachine(dll.machine) + ", at " + dll.path +
                        " (" + dll.where + ")";
      finding.fix = FixForOtherArchitectureDll(fileName, machine_);
      break;
    case Resolved::State::NotValidImage:
      finding.kind = DependencyFinding::Kind::NotValidImage;
      finding.foundAt = dll.path;
      finding.message = "not a valid image, at " + dll.path + " (" + dll.where +
                        "): " + dll.whyNotValid +
                        "; Windows refuses it (error 193, \"not a valid Win32 application\")";
      finding.fix = "replace " + dll.path + " with a complete " + DescribeMachine(machine_) +
                    " build of " + fileName;
      break;
    case Resolved::State::System:
    case Resolved::State::Found:
      return;
    }
    finding.message += context;
    finding.fix += advice;
    add(std::move(finding));
  }

  void checkFunctions(const Resolved &dll, const std::vector<std::string> &chain,
                      const Edge &edge) {
    std::vector<MissingFunction> missing;
    for (const std::string &function : edge.import.functions) {
      const ExportLookup lookup = FindExport(*dll.exports, function);
      if (lookup.kind == ExportLookup::Kind::Exported)
        continue;
      if (lookup.kind == ExportLookup::Kind::Forwarded && edge.forwards < MaxForwards) {
        forward(chain, edge, function, lookup.forwardedTo);
        continue;
      }
      const std::string name = describeFunction(function);
      std::string item = name;
      if (lookup.kind == ExportLookup::Kind::Forwarded)
        item += " (forwarded more than " + std::to_string(MaxForwards) + " times)";
      if (!edge.forwardedBy.empty())
        item += " (" + edge.forwardedBy + " to it)";
      missing.push_back({name, item});
    }
    if (!missing.empty())
      addMissingFunctions(dll, chain, edge, missing);
  }

  // The loader resolves a forwarded export in the DLL it names, loading that
  // DLL as it would an import.
  void forward(const std::vector<std::string> &chain, const Edge &edge, const std::string &function,
               const std::string &target) {
    const std::size_t dot = target.find_last_of('.');
    const std::string module = target.substr(0, dot == std::string::npos ? 0 : dot);
    const std::string targetFunction = dot == std::string::npos ? target : target.substr(dot + 1);
    PeImport import{module + ".dll", {targetFunction}, edge.delayed};
    push({chain, std::move(import), edge.delayed, edge.importer,
          chain.back() + " forwards " + describeFunction(function), edge.forwards + 1});
  }

  std::string describeFunction(const std::string &function) const {
    return IsOrdinalImport(function) ? "ordinal " + function.substr(1) : shown(function);
  }

  void addMissingFunctions(const Resolved &dll, const std::vector<std::string> &chain,
                           const Edge &edge, const std::vector<MissingFunction> &missing) {
    const std::string key = std::to_string(edge.delayed) + joinedChain(chain);
    auto group = groups_.find(key);
    if (group == groups_.end()) {
      const bool system = dll.state == Resolved::State::System;
      const std::string tail =
          edge.forwardedBy.empty() ? ", which " + edge.importer + " imports" : "";
      group =
          groups_
              .emplace(key, MissingGroup{result_.findings.size(), chain.back(), dll.path, tail, {}})
              .first;
      add({DependencyFinding::Kind::MissingFunction,
           edge.delayed,
           chain,
           {},
           dll.path,
           {},
           system                 ? FixForOlderWindows(edge.importer)
           : !dll.shadows.empty() ? shadowingFix(dll, chain.back())
                                  : fixForMissingFunctions(chain, edge)});
      if (system && !search_.systemDllsNote.empty())
        group->second.tail += "; " + search_.systemDllsNote;
    }
    DependencyFinding &finding = result_.findings[group->second.finding];
    for (const MissingFunction &function : missing) {
      finding.functions.push_back(function.name);
      group->second.described.push_back(function.described);
    }
    finding.message = missingMessage(group->second, finding);
  }

  // A DLL by the name of one of the system's, found first: not a DLL that
  // its importer can be built against, but one that keeps the system's own
  // from loading.
  static std::string shadowingFix(const Resolved &dll, const std::string &name) {
    return "remove " + dll.path + " (" + dll.where + "): it has the name of the system's own " +
           name + " (" + dll.shadows +
           "), which the loader then passes over; a DLL of the library's own needs a name of "
           "its own";
  }

  static std::string fixForMissingFunctions(const std::vector<std::string> &chain,
                                            const Edge &edge) {
    const std::string &dll = chain.back();
    if (edge.forwardedBy.empty())
      return "use the " + dll + " that " + edge.importer +
             " was built against (put it beside the program), or build " + edge.importer +
             " against this one";
    const std::string &forwarder = chain[chain.size() - 2];
    return "use the " + dll + " that " + forwarder +
           " forwards to (put it beside the program), or a " + forwarder + " that matches this one";
  }

  static std::string joinedChain(const std::vector<std::string> &chain) {
    std::string text;
    for (const std::string &dll : chain)
      text += '\n' + DllNameKey(dll);
    return text;
  }

  static std::string missingMessage(const MissingGroup &group, const DependencyFinding &finding) {
    const std::string head = group.dll + " (" + group.path + ") does not export ";
    const std::string delayed = finding.delayLoaded ? "; needed only when it is first called" : "";
    if (group.described.size() == 1)
      return head + group.described.front() + group.tail + delayed;
    std::string list;
    for (const std::string &function : group.described)
      list += (list.empty() ? "" : ", ") + function;
    return head + std::to_string(group.described.size()) + " functions" + group.tail + ": " + list +
           delayed;
  }

  void add(DependencyFinding finding) { result_.findings.push_back(std::move(finding)); }

  // A DLL reported already, needed by one more importer (a diamond): its
  // row names that chain too.
  void noteOtherChain(const std::string &key, const std::vector<std::string> &importerChain) {
    for (DependencyFinding &finding : result_.findings)
      if (finding.kind != DependencyFinding::Kind::MissingFunction &&
          DllNameKey(DllFileName(finding.chain.back())) == key) {
        const std::vector<std::string> first(finding.chain.begin(), finding.chain.end() - 1);
        const auto &others = finding.alsoNeededBy;
        if (importerChain != first &&
            std::find(others.begin(), others.end(), importerChain) == others.end())
          finding.alsoNeededBy.push_back(importerChain);
        return;
      }
  }

  // A system DLL named by API set or as a known DLL: the one in the system
  // folder when it is there to be read, else taken as the system provides it.
  Resolved providedBySystem(const std::string &fileName) const {
    Resolved result;
    result.state = Resolved::State::System;
    for (const DllFolder &folder : search_.folders) {
      if (!folder.System())
        continue;
      const std::filesystem::path path = folder.folder / pathOf(fileName);
      const BoundedFile file = ReadBoundedFile(path, MaxPeFileSize);
      if (file.status != BoundedFile::Status::Read)
        continue;
      PeReadResult image = ReadPeContents(file.bytes);
      if (image.valid && image.contents.machineCode == machine_) {
        result.path = utf8(path);
        result.where = folder.description;
        result.exports = std::move(image.contents.exports);
        return result;
      }
    }
    return result;
  }

  // The system's own file of this name, when a system folder holds one.
  std::string systemCopy(const std::string &fileName) const {
    for (const DllFolder &folder : search_.folders) {
      std::error_code error;
      const std::filesystem::path path = folder.folder / pathOf(fileName);
      if (folder.kind != DllFolder::Kind::OtherSystem && folder.System() &&
          std::filesystem::is_regular_file(path, error))
        return utf8(path);
    }
    return {};
  }

  Resolved resolve(const std::string &fileName) const {
    if (search_.providedBySystem && search_.providedBySystem(fileName))
      return providedBySystem(fileName);
    Resolved other; // the first file of another architecture
    for (const DllFolder &folder : search_.folders) {
      const std::filesystem::path path = folder.folder / pathOf(fileName);
      const BoundedFile file = ReadBoundedFile(path, MaxPeFileSize);
      if (file.status != BoundedFile::Status::Read)
        continue;
      PeReadResult image = ReadPeContents(file.bytes);
      Resolved result;
      result.path = utf8(path);
      result.where = folder.description;
      // A file that is there but that the loader cannot map: the loader
      // takes the first file of the name and stops there, in the system's
      // folders too.
      if (!image.valid) {
        result.state = Resolved::State::NotValidImage;
        result.whyNotValid = image.error;
        return result;
      }
      result.machine = image.contents.machineCode;
      if (result.machine != machine_) {
        // The loader passes over an image of another architecture.
        if (other.path.empty()) {
          other = std::move(result);
          other.state = Resolved::State::OtherArchitecture;
        }
        continue;
      }
      result.state = folder.System() ? Resolved::State::System : Resolved::State::Found;
      result.exports = std::move(image.contents.exports);
      if (!folder.System()) {
        result.imports = std::move(image.contents.imports);
        result.shadows = systemCopy(fileName);
      }
      return result;
    }
    return other.path.empty() ? Resolved{} : other;
  }

  std::uint16_t machine_;
  const DllSearch &search_;
  std::map<std::string, Resolved> resolved_;   // by lower-case file name
  std::map<std::string, MissingGroup> groups_; // by chain, for the missing functions
  std::deque<Edge> now_, later_;
  DependencyCheck result_;
};

} // namespace

DependencyCheck CheckDependencies(const PeContents &library, const std::string &libraryName,
                                  const DllSearch &search) {
  return Walk(library.machineCode, search).Run(libraryName, library.imports);
}

std::string DllFileName(const std::string &importName) {
  return importName.find('.') == std::string::npos ? importName + ".dll" : importName;
}
