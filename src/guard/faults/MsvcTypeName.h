#pragma once
// The C++ name of a Visual C++ type descriptor's decorated name, as its
// own tools write it: ".?AVruntime_error@std@@" is "std::runtime_error".
// Only the forms a thrown type's descriptor takes are known: classes,
// structs, unions and enums in their namespaces and classes, the built-in
// types, and pointers to those. Portable.
#include <string>
#include <string_view>

// "" for a name of another form (a template, a name that refers back to an
// earlier one), which is then best shown as it is.
std::string UndecorateMsvcTypeName(std::string_view decorated);
