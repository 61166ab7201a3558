// The lexer: script text to tokens. Words come out as identifiers (the
// parser tells keywords from names); each line ends with a kNewline token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// The tokens of `source`, one at a time, so that a script is never held as
// tokens and as a tree at once. Lines end with LF, CR LF or a lone CR.
class Lexer {
 public:
  explicit Lexer(std::string_view source);  // `source` must outlive the lexer

  // The next token: after the last line's kNewline, kEnd for good. Throws a
  // syntax ScriptError on a bad character, an unterminated string or a
  // malformed number.
  Token Next();

 private:
  bool AtLineEnd(size_t at) const;
  Location Here() const { return {line_, column_}; }
  char Peek(size_t ahead = 0) const;
  void Advance();
  static Token Make(TokenKind kind, std::string text, Location where);
  void SkipComment();
  bool ContinuesLine() const;
  void SkipToNextLine();
  Token Word();
  Token Number();
  Token Prefixed();
  Token String();
  Token Symbol();

  std::string_view source_;
  size_t position_ = 0;
  int line_ = 1;
  int column_ = 1;
  bool ended_ = false;
};

}  // namespace zelk::script
