// Errors of a script: where they happened and why, in one type for both the
// parser (syntax errors) and the interpreter (runtime errors).
#pragma once

#include <stdexcept>
#include <string>

namespace zelk::script {

// A position in a script: 1-based line and column (columns count bytes).
struct Location {
  int line = 0;
  int column = 0;
};

class ScriptError : public std::runtime_error {
 public:
  enum class Kind { kSyntax, kRuntime };

  ScriptError(Kind kind, Location where, std::string message)
      : std::runtime_error(message), kind_(kind), where_(where), message_(std::move(message)) {}

  Kind kind() const { return kind_; }
  Location where() const { return where_; }
  const std::string& message() const { return message_; }

  // "file:line:column: syntax error: message" (or "error" for runtime errors).
  std::string Format(const std::string& file) const {
    return file + ":" + std::to_string(where_.line) + ":" + std::to_string(where_.column) + ": " +
           (kind_ == Kind::kSyntax ? "syntax error: " : "error: ") + message_;
  }

 private:
  Kind kind_;
  Location where_;
  std::string message_;
};

[[noreturn]] inline void SyntaxError(Location where, std::string message) {
  throw ScriptError(ScriptError::Kind::kSyntax, where, std::move(message));
}

[[noreturn]] inline void RuntimeError(Location where, std::string message) {
  throw ScriptError(ScriptError::Kind::kRuntime, where, std::move(message));
}

}  // namespace zelk::script
