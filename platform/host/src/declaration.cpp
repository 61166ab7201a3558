/*
 * Parses the text of a method declaration or a constant into a structure, and writes a declaration
 * back as text. One `Scanner` moves left to right over the text and both parsers share it:
 * `ParseDeclaration` takes the name, the parameters through `ParseParameter`, the result type and
 * then the end of the text, while `ParseConstant` takes a name, '=' and a value. There is no
 * backtracking, so the order of the calls is the grammar. Failures come back as nullopt, and for
 * declarations also with a column and a message.
 */
#include "zelk/simhost/declaration.h"

#include <cctype>

namespace zelk::simhost {
namespace {

// `isalpha` and its kin are undefined for negative values, so the cast is needed wherever `char`
// is signed. A digit can continue a name but not start one.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A small cursor over the declaration text.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool AtEnd() {
    SkipSpace();
    return pos_ >= text_.size();
  }
  bool Accept(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Consumes `word` (case-insensitive) when it stands as a whole word next.
  bool AcceptKeyword(std::string_view word) {
    SkipSpace();
    // The subtraction cannot wrap, because no method moves `pos_` past the end of the text.
    if (text_.size() - pos_ < word.size()) return false;
    if (!SameName(text_.substr(pos_, word.size()), word)) return false;
    size_t end = pos_ + word.size();
    // Without this test "assets" would match the keyword "as". On a mismatch only blanks have been
    // consumed, so the same word can still be read by `Name`.
    if (end < text_.size() && IsNameChar(text_[end])) return false;
    pos_ = end;
    return true;
  }
  std::optional<std::string> Name() {
    SkipSpace();
    if (pos_ >= text_.size() || !IsNameStart(text_[pos_])) return std::nullopt;
    size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }
  // A default value: everything up to the next ',' or ')' outside quotes.
  std::optional<std::string> DefaultText() {
    SkipSpace();
    size_t start = pos_;
    // Each quote flips the state, so the comma in `"a,b", c` belongs to the value, which comes
    // back as `"a,b"` with its quotes kept. A doubled quote inside a text flips twice and changes
    // nothing.
    bool quoted = false;
    while (pos_ < text_.size() && (quoted || (text_[pos_] != ',' && text_[pos_] != ')'))) {
      if (text_[pos_] == '"') quoted = !quoted;
      ++pos_;
    }
    // An unclosed quote has swallowed the rest of the text by now, so the column a caller reports
    // lies just past the end.
    if (quoted) return std::nullopt;
    std::string value(text_.substr(start, pos_ - start));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (value.empty()) return std::nullopt;
    return value;
  }
  // Counts from 1, and points at the next unread character, after any blanks the last failed match
  // skipped.
  size_t Column() const { return pos_ + 1; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Reads `[ByRef|ByVal] name As type [= default]`. Each nullopt is preceded by filling `error`,
// which `ParseDeclaration` relies on when it returns without a message of its own. ByVal is
// consumed but not recorded, since it means the same as no keyword.
std::optional<Parameter> ParseParameter(Scanner& in, DeclarationError& error) {
  Parameter parameter;
  if (in.AcceptKeyword("ByRef")) {
    parameter.byRef = true;
  } else {
    (void)in.AcceptKeyword("ByVal");
  }
  auto name = in.Name();
  if (!name) {
    error = {in.Column(), "expected a parameter name"};
    return std::nullopt;
  }
  parameter.name = *name;
  if (!in.AcceptKeyword("as")) {
    error = {in.Column(), "expected 'as' and a type after parameter '" + parameter.name + "'"};
    return std::nullopt;
  }
  auto type = in.Name();
  if (!type) {
    error = {in.Column(), "expected a type for parameter '" + parameter.name + "'"};
    return std::nullopt;
  }
  parameter.type = *type;
  if (in.Accept('=')) {
    parameter.defaultValue = in.DefaultText();
    if (!parameter.defaultValue) {
      error = {in.Column(), "expected a default value for parameter '" + parameter.name + "'"};
      return std::nullopt;
    }
  }
  return parameter;
}

}  // namespace

// The length test comes first because the loop indexes `b` by the length of `a`.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Stopping at the first default counts every required parameter, because `ParseDeclaration`
// refuses a required one after a default. For `(a As Integer, b As Integer = 2)` the answer is 1.
size_t Declaration::RequiredCount() const {
  size_t count = 0;
  while (count < parameters.size() && !parameters[count].defaultValue) ++count;
  return count;
}

std::optional<Declaration> ParseDeclaration(std::string_view text, DeclarationError* error) {
  DeclarationError local;
  // Callers may pass no `error`; binding to a local then lets the code below write failures
  // without testing for null. On success nothing is written.
  DeclarationError& failure = error != nullptr ? *error : local;
  Scanner in(text);
  Declaration declaration;

  auto name = in.Name();
  if (!name) {
    failure = {in.Column(), "expected a method name"};
    return std::nullopt;
  }
  declaration.name = *name;

  if (in.Accept('(')) {
    // Keeps "Close()" distinct from "Close", so that `Describe` can put the parentheses back.
    declaration.hasParameterList = true;
    // An empty list is settled here because the loop demands a parameter on each pass; a trailing
    // comma therefore fails with a missing name.
    if (!in.Accept(')')) {
      do {
        auto parameter = ParseParameter(in, failure);
        if (!parameter) return std::nullopt;
        // Comparing with the last parameter is enough, as the earlier ones passed this same test
        // when they were added.
        if (!parameter->defaultValue && !declaration.parameters.empty() &&
            declaration.parameters.back().defaultValue) {
          failure = {in.Column(), "parameter '" + parameter->name +
                                      "' without a default follows one with a default"};
          return std::nullopt;
        }
        declaration.parameters.push_back(std::move(*parameter));
      } while (in.Accept(','));
      if (!in.Accept(')')) {
        failure = {in.Column(), "expected ',' or ')'"};
        return std::nullopt;
      }
    }
  }
  if (in.AcceptKeyword("as")) {
    auto type = in.Name();
    if (!type) {
      failure = {in.Column(), "expected a result type"};
      return std::nullopt;
    }
    declaration.result = *type;
  }
  // Leftovers are an error: "Close x" fails at column 7, where the x stands.
  if (!in.AtEnd()) {
    failure = {in.Column(), "unexpected text after the declaration"};
    return std::nullopt;
  }
  // A name alone ("Close", "PlayXKT") is a subroutine without parameters.
  return declaration;
}

std::optional<ConstantDeclaration> ParseConstant(std::string_view text) {
  Scanner in(text);
  auto name = in.Name();
  if (!name || !in.Accept('=')) return std::nullopt;
  auto value = in.DefaultText();
  // `DefaultText` stops at an unquoted ',' or ')', so "kSize = 5, 6" leaves text behind and is
  // refused here.
  if (!value || !in.AtEnd()) return std::nullopt;
  return ConstantDeclaration{*name, *value};
}

// Produces a normal form rather than the source text: `f(byval a as Integer=3)` becomes `f(a As
// Integer = 3)`.
std::string Describe(const Declaration& declaration) {
  std::string text = declaration.name;
  if (declaration.hasParameterList) {
    text += '(';
    for (size_t i = 0; i < declaration.parameters.size(); ++i) {
      const Parameter& p = declaration.parameters[i];
      if (i > 0) text += ", ";
      if (p.byRef) text += "ByRef ";
      text += p.name + " As " + p.type;
      if (p.defaultValue) text += " = " + *p.defaultValue;
    }
    text += ')';
  }
  if (declaration.result) text += " As " + *declaration.result;
  return text;
}

}  // namespace zelk::simhost
