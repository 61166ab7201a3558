// A small JSON writer for machine-readable listings: values are written in
// the order given, with two-space indentation, so that output is stable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::cli {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}
  ~JsonWriter() { out_ << "\n"; }

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The key of the next value inside an object.
  void Key(std::string_view key) {
    Separate();
    Quote(key);
    out_ << ": ";
    afterKey_ = true;
  }
  void String(std::string_view text) {
    Separate();
    Quote(text);
  }
  void Integer(int64_t value) {
    Separate();
    out_ << value;
  }
  void Number(double value) {
    Separate();
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    out_ << text;
  }
  void Boolean(bool value) {
    Separate();
    out_ << (value ? "true" : "false");
  }
  void Null() {
    Separate();
    out_ << "null";
  }
  void OptionalString(const std::optional<std::string>& text) {
    if (text)
      String(*text);
    else
      Null();
  }

 private:
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (!counts_.empty()) {
      if (counts_.back()++ > 0) out_ << ",";
      out_ << "\n" << std::string(counts_.size() * 2, ' ');
    }
  }
  void Open(char c) {
    Separate();
    out_ << c;
    counts_.push_back(0);
  }
  void Close(char c) {
    const bool empty = counts_.back() == 0;
    counts_.pop_back();
    if (!empty) out_ << "\n" << std::string(counts_.size() * 2, ' ');
    out_ << c;
  }
  void Quote(std::string_view text) {
    out_ << '"';
    for (unsigned char c : text) {
      switch (c) {
        case '"':
          out_ << "\\\"";
          break;
        case '\\':
          out_ << "\\\\";
          break;
        case '\n':
          out_ << "\\n";
          break;
        case '\t':
          out_ << "\\t";
          break;
        case '\r':
          out_ << "\\r";
          break;
        default:
          if (c < 0x20 || c == 0x7f) {  // other bytes pass: JSON text is UTF-8
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out_ << escaped;
          } else {
            out_ << static_cast<char>(c);
          }
      }
    }
    out_ << '"';
  }

  std::ostream& out_;
  std::vector<int> counts_;  // values written so far in each open container
  bool afterKey_ = false;
};

}  // namespace zelk::cli
