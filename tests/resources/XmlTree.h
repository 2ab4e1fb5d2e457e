// A small element tree read with the system's XML reader, enough to check a manifest.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <vector>

struct XmlElement {
  std::wstring namespaceUri;
  std::wstring localName;
  // Keyed by local name; an attribute in a namespace as "{uri}name".
  // Namespace declarations (xmlns) are not attributes here.
  std::map<std::wstring, std::wstring> attributes;
  std::wstring text;
  std::vector<XmlElement> children;

  // The children with this namespace and local name.
  std::vector<const XmlElement *> Children(const std::wstring &uri, const std::wstring &name) const;
};

// Throws std::runtime_error when the document is not well-formed XML.
XmlElement ParseXml(std::span<const std::byte> document);
