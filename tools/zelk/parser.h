// The parser: tokens to a Program. Syntax errors throw ScriptError with the
// position of the offending token.
#pragma once

#include <string_view>

#include "ast.h"

namespace zelk::script {

// Parses a whole script. Nesting (of expressions and of blocks) deeper than
// kMaxNesting is a syntax error rather than a risk to the stack.
Program Parse(std::string_view source);

inline constexpr int kMaxNesting = 100;
// Operator and member chains deepen the tree too; its depth is bounded by this.
inline constexpr int kMaxTreeDepth = 1000;

// Whether `word` is reserved by the language (and so cannot name a variable).
bool IsKeyword(std::string_view word);

}  // namespace zelk::script
