// The application manifest, read back from the built program: what it declares,
// that it declares nothing more, and that the system's loader accepts it.
#include "ProductImage.h"
#include "XmlTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using Attributes = std::map<std::wstring, std::wstring>;

// The root and the dependency are in the v1 namespace, the application and trustInfo branches in
// v3. Looking an element up under the wrong one finds nothing, even if its name matches.
const std::wstring kAsmV1 = L"urn:schemas-microsoft-com:asm.v1";
const std::wstring kAsmV3 = L"urn:schemas-microsoft-com:asm.v3";
const std::wstring kWindowsSettings2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";

// The one element at the end of a path of (namespace, name) steps below an element.
const XmlElement &Only(const XmlElement &from,
                       const std::vector<std::pair<std::wstring, std::wstring>> &path) {
  // A pointer, since a reference could not move on to the next element. The result refers into the
  // tree below from, so that tree must outlive it.
  const XmlElement *at = &from;
  for (const auto &[uri, name] : path) {
    const auto found = at->Children(uri, name);
    // A missing element and a repeated one both fail, so a test can't pass on the first of two
    // conflicting declarations.
    if (found.size() != 1)
      throw std::runtime_error("expected exactly one " + std::string(name.begin(), name.end()));
    at = found.front();
  }
  return *at;
}

// Lists an element before its children, as in "assembly", "assembly/dependency". Namespaces are
// left out, and an element that occurs twice gives its path twice.
void CollectPaths(const XmlElement &element, const std::wstring &parent,
                  std::vector<std::wstring> &paths) {
  const std::wstring path = parent.empty() ? element.localName : parent + L"/" + element.localName;
  paths.push_back(path);
  for (const XmlElement &child : element.children)
    CollectPaths(child, path, paths);
}

class Manifest : public ::testing::Test {
protected:
  // Must come before root, whose initialiser reads the manifest through it.
  ProductImage image;
  XmlElement root = ParseXml(image.Resource(RT_MANIFEST, MAKEINTRESOURCEW(1)));
};

// For a program, the loader takes the manifest with id 1. ElementsAre allows that single name, so
// a second manifest under another id fails too.
TEST(ManifestResource, IsTheOneTheLoaderAppliesAtProcessCreation) {
  ProductImage image;
  EXPECT_THAT(image.ResourceNames(RT_MANIFEST), ElementsAre(L"#1"));
}

TEST_F(Manifest, HoldsOnlyTheDependencyTheDpiSettingAndTheExecutionLevel) {
  EXPECT_EQ(root.namespaceUri, kAsmV1);
  EXPECT_EQ(root.localName, L"assembly");
  // Whole maps are compared here and in the tests below, so an additional attribute fails as
  // surely as a wrong value.
  EXPECT_EQ(root.attributes, (Attributes{{L"manifestVersion", L"1.0"}}));

  // Neither a supported-system section nor an identity of the program itself.
  std::vector<std::wstring> paths;
  // Siblings may come in any order, but each path must occur exactly once: a second dpiAware would
  // add a twelfth path and fail. The namespaces are checked by the tests that look elements up
  // with Only.
  CollectPaths(root, L"", paths);
  EXPECT_THAT(
      paths, UnorderedElementsAre(
                 L"assembly", L"assembly/dependency", L"assembly/dependency/dependentAssembly",
                 L"assembly/dependency/dependentAssembly/assemblyIdentity", L"assembly/application",
                 L"assembly/application/windowsSettings",
                 L"assembly/application/windowsSettings/dpiAware", L"assembly/trustInfo",
                 L"assembly/trustInfo/security", L"assembly/trustInfo/security/requestedPrivileges",
                 L"assembly/trustInfo/security/requestedPrivileges/requestedExecutionLevel"));
}

TEST_F(Manifest, DependsOnCommonControlsVersion6) {
  const XmlElement &identity = Only(
      root,
      {{kAsmV1, L"dependency"}, {kAsmV1, L"dependentAssembly"}, {kAsmV1, L"assemblyIdentity"}});
  EXPECT_EQ(identity.attributes, (Attributes{{L"type", L"win32"},
                                             {L"name", L"Microsoft.Windows.Common-Controls"},
                                             {L"version", L"6.0.0.0"},
                                             {L"publicKeyToken", L"6595b64144ccf1df"},
                                             {L"language", L"*"},
                                             {L"processorArchitecture", L"*"}}));
}

TEST_F(Manifest, DeclaresPerMonitorDpiAwareness) {
  const XmlElement &settings = Only(root, {{kAsmV3, L"application"}, {kAsmV3, L"windowsSettings"}});
  ASSERT_EQ(settings.children.size(), 1u);
  // The setting changes namespace once more: dpiAware belongs to the 2005 settings, though its
  // parent is in v3.
  const XmlElement &dpiAware = Only(settings, {{kWindowsSettings2005, L"dpiAware"}});
  // The comparison is exact, so other letter case or surrounding blanks in the parsed text would
  // fail.
  EXPECT_EQ(dpiAware.text, L"True/PM");
  EXPECT_TRUE(dpiAware.attributes.empty());
}

TEST_F(Manifest, RunsAsInvokerWithoutUiAccess) {
  const XmlElement &level = Only(root, {{kAsmV3, L"trustInfo"},
                                        {kAsmV3, L"security"},
                                        {kAsmV3, L"requestedPrivileges"},
                                        {kAsmV3, L"requestedExecutionLevel"}});
  // asInvoker starts the program with the rights of whoever launches it, without asking for
  // elevation.
  EXPECT_EQ(level.attributes, (Attributes{{L"level", L"asInvoker"}, {L"uiAccess", L"false"}}));
}

// The loader builds an activation context from the manifest; the dependency
// must resolve to an installed version 6 of the common controls.
TEST(ManifestActivation, ResolvesCommonControlsVersion6) {
  // Kept in a named variable because request stores only a pointer to its characters.
  const std::wstring path = ProductExePath();
  ACTCTXW request{};
  request.cbSize = sizeof request;
  // Without this flag lpResourceName would be ignored.
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path.c_str();
  request.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE context = CreateActCtxW(&request);
  // Failure is reported as INVALID_HANDLE_VALUE, not null. A dependency that can't be resolved
  // already fails here.
  ASSERT_NE(context, INVALID_HANDLE_VALUE) << "error " << GetLastError();

  std::vector<std::wstring> identities;
  // Assemblies are numbered from 1, and their count isn't asked for: the loop runs until a query
  // gives no size or fails.
  for (DWORD index = 1;; ++index) {
    // Starts at 0 in every round, so a size left over from the assembly before can't keep the loop
    // going.
    SIZE_T size = 0;
    // Called with no buffer just to learn the size. This call is expected to report failure, so
    // its result is ignored and size is tested instead.
    QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext, nullptr, 0,
                 &size);
    if (size == 0)
      break;
    std::vector<std::byte> buffer(size);
    if (!QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext,
                      buffer.data(), size, &size))
      break;
    const auto *assembly =
        reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION *>(buffer.data());
    // The pointer leads into buffer, which ends with this round, so the text is copied. A null
    // identity becomes an empty string, because a wstring can't be built from null.
    identities.emplace_back(assembly->lpAssemblyEncodedAssemblyIdentity
                                ? assembly->lpAssemblyEncodedAssemblyIdentity
                                : L"");
  }
  // Released before the checks, since a failing ASSERT leaves the function at once.
  ReleaseActCtx(context);

  // The first assembly is the program itself, the second its one dependency.
  ASSERT_EQ(identities.size(), 2u);
  EXPECT_THAT(identities[1], StartsWith(L"Microsoft.Windows.Common-Controls,"));
  EXPECT_THAT(identities[1], HasSubstr(L"publicKeyToken=\"6595b64144ccf1df\""));
  EXPECT_THAT(identities[1], HasSubstr(L"version=\"6.0."));
}
} // namespace
