/*
 * Turns script text into tokens, one per call, by looking at the next unread character and handing
 * over to a routine for that kind of token. The routines share one cursor, a byte position with
 * its line and column, and move it through Advance so that the three stay in step. Each notes
 * where its token starts before moving and leaves the cursor just past it. Spaces, comments and
 * joined lines are consumed without a token, and malformed input ends in a syntax error.
 */
#include "lexer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace zelk::script {
namespace {

// The casts in these four tests matter: the ctype functions are undefined for a negative char,
// which a UTF-8 byte may be.
bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

Lexer::Lexer(std::string_view source) : source_(source) {
  // A UTF-8 byte order mark, as some editors write, is not part of the script.
  if (source_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
}

Token Lexer::Next() {
  while (position_ < source_.size()) {
    const char c = source_[position_];
    // Tested before the spaces below, because a lone CR ends a line while the CR of a CR LF is
    // skipped.
    if (AtLineEnd(position_)) {
      const Location where = Here();
      Advance();
      return Make(TokenKind::kNewline, "\n", where);
    } else if (c == ' ' || c == '\t' || c == '\r') {
      Advance();
    } else if (c == '\'') {
      SkipComment();
    } else if (c == '_' && ContinuesLine()) {
      // Tried before the word case, since "_" also starts a word: "_x" is a name, but "_" at the
      // end of a line is not.
      SkipToNextLine();
    } else if (IsWordStart(c)) {
      return Word();
    } else if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
      return Number();
    } else if (c == '&') {
      return Prefixed();
    } else if (c == '"') {
      return String();
    } else {
      return Symbol();
    }
  }
  // The last line ends, then the script, for good.
  if (!ended_) {
    // Text that already ends in a line feed gets this kNewline as well; an empty script gives one
    // kNewline and then kEnd.
    ended_ = true;
    return Make(TokenKind::kNewline, "\n", Here());
  }
  return Make(TokenKind::kEnd, "", Here());
}

// LF, CR LF and a lone CR all end a line (the CR of CR LF is skipped as a space).
bool Lexer::AtLineEnd(size_t at) const {
  // Needs `at` to be inside the source, so callers check the size first.
  const char c = source_[at];
  return c == '\n' || (c == '\r' && (at + 1 >= source_.size() || source_[at + 1] != '\n'));
}

// Past the end this gives '\0', which no word or digit test accepts, so scanning loops stop there
// without a size check.
char Lexer::Peek(size_t ahead) const {
  return position_ + ahead < source_.size() ? source_[position_ + ahead] : '\0';
}

// Needs a character left to consume. Columns count bytes, and only a real line end starts a new
// line, so CR LF counts once.
void Lexer::Advance() {
  if (AtLineEnd(position_)) {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
  ++position_;
}

Token Lexer::Make(TokenKind kind, std::string text, Location where) {
  return {kind, std::move(text), 0, 0.0, where};
}

void Lexer::SkipComment() {
  while (position_ < source_.size() && !AtLineEnd(position_)) Advance();
}

// A lone "_" at the end of a line (before spaces or a comment) joins the next line.
bool Lexer::ContinuesLine() const {
  if (IsWordChar(Peek(1))) return false;
  for (size_t i = position_ + 1; i < source_.size(); ++i) {
    const char c = source_[i];
    if (AtLineEnd(i) || c == '\'') return true;
    // Other text after the "_" makes it an ordinary one-character name.
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

void Lexer::SkipToNextLine() {
  while (position_ < source_.size() && !AtLineEnd(position_)) Advance();
  // Consumes the line end here, so Next never sees it and no kNewline splits the statement.
  if (position_ < source_.size()) Advance();
}

Token Lexer::Word() {
  const Location where = Here();
  const size_t start = position_;
  while (IsWordChar(Peek())) Advance();
  return Make(TokenKind::kIdentifier, std::string(source_.substr(start, position_ - start)), where);
}

Token Lexer::Number() {
  const Location where = Here();
  const size_t start = position_;
  bool real = false;
  while (IsDigit(Peek())) Advance();
  // A dot belongs to the number only when a digit follows: "1.5" is one token, while "1.x" gives
  // 1, "." and x.
  if (Peek() == '.' && IsDigit(Peek(1))) {
    real = true;
    Advance();
    while (IsDigit(Peek())) Advance();
  }
  // The exponent is taken only when complete: "2e5" and "2e+5" pass, while the "e" of "2e" is left
  // for the check below to reject.
  if ((Peek() == 'e' || Peek() == 'E') &&
      (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
    real = true;
    Advance();
    if (Peek() == '+' || Peek() == '-') Advance();
    while (IsDigit(Peek())) Advance();
  }
  if (IsWordChar(Peek())) SyntaxError(Here(), "malformed number");
  const std::string text(source_.substr(start, position_ - start));
  if (real) {
    Token token = Make(TokenKind::kDouble, text, where);
    token.real = std::strtod(text.c_str(), nullptr);
    return token;
  }
  // Decimal literals are kept up to 2^31 (the magnitude of the smallest
  // Integer, which the parser accepts after a minus sign); longer is an error.
  int64_t value = 0;
  for (char d : text) {
    value = value * 10 + (d - '0');
    // Checked after each digit, so value stays far below the int64_t limit however long the
    // literal is.
    if (value > (int64_t{1} << 31)) SyntaxError(where, "integer literal " + text + " is too large");
  }
  Token token = Make(TokenKind::kInteger, text, where);
  token.integer = value;
  return token;
}

// &h hexadecimal integers and &c colours.
Token Lexer::Prefixed() {
  const Location where = Here();
  const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(Peek(1))));
  if (kind != 'h' && kind != 'c') SyntaxError(where, "'&' must start &h or &c");
  Advance();
  Advance();
  const size_t start = position_;
  while (IsHexDigit(Peek())) Advance();
  const size_t digits = position_ - start;
  if (IsWordChar(Peek())) SyntaxError(Here(), "malformed hexadecimal number");
  const std::string hex(source_.substr(start, digits));
  const std::string text(source_.substr(start - 2, digits + 2));
  if (kind == 'h') {
    // The length check comes before strtoul, so the value fits in 32 bits.
    if (digits == 0 || digits > 8) SyntaxError(where, "&h needs 1 to 8 hexadecimal digits");
    // Eight digits give the 32-bit pattern: &hFFFFFFFF is -1.
    const uint32_t bits = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
    Token token = Make(TokenKind::kInteger, text, where);
    token.integer = static_cast<int32_t>(bits);
    return token;
  }
  if (digits != 6) SyntaxError(where, "a colour is &c and six hexadecimal digits (RRGGBB)");
  Token token = Make(TokenKind::kColor, text, where);
  // &cFF0000 gives 0xFF0000, that is 16711680.
  token.integer = std::strtol(hex.c_str(), nullptr, 16);
  return token;
}

// "text", with "" standing for one quote; a string ends on its line.
Token Lexer::String() {
  const Location where = Here();
  Advance();
  std::string value;
  for (;;) {
    if (position_ >= source_.size() || AtLineEnd(position_))
      SyntaxError(where, "string is not closed on its line");
    if (Peek() == '"') {
      // Two quotes are looked for before one is taken as the end: "a""b" yields a"b, and """"
      // yields a single quote.
      if (Peek(1) == '"') {
        value += '"';
        Advance();
        Advance();
        continue;
      }
      Advance();
      break;
    }
    value += Peek();
    Advance();
  }
  return Make(TokenKind::kString, std::move(value), where);
}

Token Lexer::Symbol() {
  const Location where = Here();
  const char c = Peek();
  const char next = Peek(1);
  // Pairs go first, or "<=" would come out as "<" and "=".
  if ((c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=')) {
    Advance();
    Advance();
    return Make(TokenKind::kSymbol, std::string{c, next}, where);
  }
  static constexpr std::string_view kSingles = "+-*/\\=<>(),.";
  if (kSingles.find(c) == std::string_view::npos) {
    // Bytes outside printable ASCII are reported by number, since one byte of a UTF-8 character
    // cannot be shown alone: 0xC3 reads as 195.
    const unsigned char u = static_cast<unsigned char>(c);
    SyntaxError(where, u >= 0x20 && u < 0x7f ? std::string("unexpected character '") + c + "'"
                                             : "unexpected byte " + std::to_string(u));
  }
  Advance();
  return Make(TokenKind::kSymbol, std::string(1, c), where);
}

}  // namespace zelk::script
