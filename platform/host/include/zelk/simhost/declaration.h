// Host-language declarations, as plugins register them.
//
//   Union(r2 as Rect) as Rect         a method with parameters and a result
//   IsEmpty() as Boolean              an empty parameter list
//   Duration as integer               a result and no parentheses
//   Close                             a subroutine without parameters
//   Rect(p1 as Point,p2 as Point)     a constructor (named after its class)
//   GetUserData(..., ByRef value As String) As Boolean
//   SelectCompressionSettings(testImage as Picture = nil) As Boolean
//
// Keywords and names are case-insensitive; names keep their spelling.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::simhost {

struct Parameter {
  std::string name;
  std::string type;  // "Integer", "Picture", a class or interface name
  bool byRef = false;
  std::optional<std::string> defaultValue;  // source text of the default, e.g. "nil"
};

struct Declaration {
  std::string name;
  std::vector<Parameter> parameters;
  std::optional<std::string> result;  // result type, none for a subroutine
  bool hasParameterList = false;      // false for "Name as Type"

  // Parameters a call must pass (those before the first default).
  size_t RequiredCount() const;
};

struct DeclarationError {
  size_t column;  // 1-based position in the declaration text
  std::string message;
};

// Parses a method declaration; on failure fills `error` (when given).
std::optional<Declaration> ParseDeclaration(std::string_view text,
                                            DeclarationError* error = nullptr);

// "Name = value" of a constant record.
struct ConstantDeclaration {
  std::string name;
  std::string value;  // source text: a number, or a string in double quotes
};
std::optional<ConstantDeclaration> ParseConstant(std::string_view text);

// Case-insensitive equality of names, as in the host language.
bool SameName(std::string_view a, std::string_view b);

// The declaration written back in one canonical form, for messages and listings.
std::string Describe(const Declaration& declaration);

}  // namespace zelk::simhost
