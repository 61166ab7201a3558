// The lexer: script text to tokens. Words come out as identifiers (the
// parser tells keywords from names); each line ends with a kNewline token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script_error.h"

namespace zelk::script {

enum class TokenKind {
  kIdentifier,
  kInteger,  // decimal or &h hexadecimal
  kDouble,
  kString,
  kColor,   // &cRRGGBB
  kSymbol,  // + - * / \ = <> < > <= >= ( ) , .
  kNewline,
  kEnd,
};

struct Token {
  TokenKind kind;
  std::string text;     // as written (for strings: the value, quotes removed)
  int64_t integer = 0;  // kInteger (decimal literals may exceed 32 bits; the parser checks), kColor
  double real = 0.0;    // kDouble
  Location where;
};

// Splits `source` into tokens; throws a syntax ScriptError on a bad character,
// an unterminated string or a malformed number.
std::vector<Token> Tokenize(std::string_view source);

}  // namespace zelk::script
