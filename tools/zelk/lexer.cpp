#include "lexer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace zelk::script {
namespace {

bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

class Lexer {
 public:
  explicit Lexer(std::string_view source) : source_(source) {}

  std::vector<Token> Run() {
    // A UTF-8 byte order mark, as some editors write, is not part of the script.
    if (source_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
    while (position_ < source_.size()) {
      const char c = source_[position_];
      if (c == '\n') {
        Push(TokenKind::kNewline, "\n", Here());
        Advance();
      } else if (c == ' ' || c == '\t' || c == '\r') {
        Advance();
      } else if (c == '\'') {
        SkipComment();
      } else if (c == '_' && ContinuesLine()) {
        SkipToNextLine();
      } else if (IsWordStart(c)) {
        Word();
      } else if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
        Number();
      } else if (c == '&') {
        Prefixed();
      } else if (c == '"') {
        String();
      } else {
        Symbol();
      }
    }
    Push(TokenKind::kNewline, "\n", Here());
    Push(TokenKind::kEnd, "", Here());
    return std::move(tokens_);
  }

 private:
  Location Here() const { return {line_, column_}; }
  char Peek(size_t ahead = 0) const {
    return position_ + ahead < source_.size() ? source_[position_ + ahead] : '\0';
  }
  void Advance() {
    if (source_[position_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++position_;
  }
  Token& Push(TokenKind kind, std::string text, Location where) {
    tokens_.push_back({kind, std::move(text), 0, 0.0, where});
    return tokens_.back();
  }

  void SkipComment() {
    while (position_ < source_.size() && source_[position_] != '\n') Advance();
  }

  // A lone "_" at the end of a line (before spaces or a comment) joins the next line.
  bool ContinuesLine() const {
    if (IsWordChar(Peek(1))) return false;
    for (size_t i = position_ + 1; i < source_.size(); ++i) {
      const char c = source_[i];
      if (c == '\n' || c == '\'') return true;
      if (c != ' ' && c != '\t' && c != '\r') return false;
    }
    return true;
  }
  void SkipToNextLine() {
    while (position_ < source_.size() && source_[position_] != '\n') Advance();
    if (position_ < source_.size()) Advance();
  }

  void Word() {
    const Location where = Here();
    const size_t start = position_;
    while (IsWordChar(Peek())) Advance();
    Push(TokenKind::kIdentifier, std::string(source_.substr(start, position_ - start)), where);
  }

  void Number() {
    const Location where = Here();
    const size_t start = position_;
    bool real = false;
    while (IsDigit(Peek())) Advance();
    if (Peek() == '.' && IsDigit(Peek(1))) {
      real = true;
      Advance();
      while (IsDigit(Peek())) Advance();
    }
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
      Push(TokenKind::kDouble, text, where).real = std::strtod(text.c_str(), nullptr);
      return;
    }
    // Decimal literals are kept up to 2^31 (the magnitude of the smallest
    // Integer, which the parser accepts after a minus sign); longer is an error.
    int64_t value = 0;
    for (char d : text) {
      value = value * 10 + (d - '0');
      if (value > (int64_t{1} << 31))
        SyntaxError(where, "integer literal " + text + " is too large");
    }
    Push(TokenKind::kInteger, text, where).integer = value;
  }

  // &h hexadecimal integers and &c colours.
  void Prefixed() {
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
      if (digits == 0 || digits > 8) SyntaxError(where, "&h needs 1 to 8 hexadecimal digits");
      // Eight digits give the 32-bit pattern: &hFFFFFFFF is -1.
      const uint32_t bits = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
      Push(TokenKind::kInteger, text, where).integer = static_cast<int32_t>(bits);
    } else {
      if (digits != 6) SyntaxError(where, "a colour is &c and six hexadecimal digits (RRGGBB)");
      Push(TokenKind::kColor, text, where).integer = std::strtol(hex.c_str(), nullptr, 16);
    }
  }

  // "text", with "" standing for one quote; a string ends on its line.
  void String() {
    const Location where = Here();
    Advance();
    std::string value;
    for (;;) {
      if (position_ >= source_.size() || Peek() == '\n')
        SyntaxError(where, "string is not closed on its line");
      if (Peek() == '"') {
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
    Push(TokenKind::kString, std::move(value), where);
  }

  void Symbol() {
    const Location where = Here();
    const char c = Peek();
    const char next = Peek(1);
    if ((c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=')) {
      Push(TokenKind::kSymbol, std::string{c, next}, where);
      Advance();
      Advance();
      return;
    }
    static constexpr std::string_view kSingles = "+-*/\\=<>(),.";
    if (kSingles.find(c) == std::string_view::npos) {
      const unsigned char u = static_cast<unsigned char>(c);
      SyntaxError(where, u >= 0x20 && u < 0x7f ? std::string("unexpected character '") + c + "'"
                                               : "unexpected byte " + std::to_string(u));
    }
    Push(TokenKind::kSymbol, std::string(1, c), where);
    Advance();
  }

  std::string_view source_;
  size_t position_ = 0;
  int line_ = 1;
  int column_ = 1;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view source) { return Lexer(source).Run(); }

}  // namespace zelk::script
