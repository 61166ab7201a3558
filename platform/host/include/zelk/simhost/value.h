// Values that cross between host code and plugin routines.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "zelk/simhost/encodings.h"

namespace zelk::simhost {

// One counted reference to a host object. Copying takes another reference,
// destruction drops it; the host reports what is never dropped.
class ObjectRef {
 public:
  ObjectRef() = default;
  // Takes over a reference the caller already holds (a routine's result).
  static ObjectRef Adopt(void* object);
  // Takes a new reference on `object`.
  static ObjectRef Retain(void* object);

  ObjectRef(const ObjectRef& other);
  ObjectRef(ObjectRef&& other) noexcept;
  ObjectRef& operator=(ObjectRef other) noexcept;
  ~ObjectRef();

  void* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Gives the reference up to the caller, who must drop it.
  void* Release();
  void Reset();

  friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.object_ == b.object_; }

 private:
  explicit ObjectRef(void* object) : object_(object) {}
  void* object_ = nullptr;
};

struct Nil {
  friend bool operator==(Nil, Nil) { return true; }
};

// A host value: Nil, Integer (also Color), Boolean, Double, String or an object.
// A String is its bytes and the encoding they are in (UTF-8 unless a plugin
// or a conversion says otherwise).
class Value {
 public:
  Value() = default;
  Value(Nil) {}
  Value(int32_t v) : data_(v) {}
  Value(bool v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(const char* v) : data_(std::string(v)) {}
  Value(std::string bytes, uint32_t encoding) : data_(std::move(bytes)), encoding_(encoding) {}
  Value(ObjectRef v) : data_(v ? Data(std::move(v)) : Data(Nil{})) {}

  bool IsNil() const { return std::holds_alternative<Nil>(data_); }
  bool IsInteger() const { return std::holds_alternative<int32_t>(data_); }
  bool IsBoolean() const { return std::holds_alternative<bool>(data_); }
  bool IsDouble() const { return std::holds_alternative<double>(data_); }
  bool IsString() const { return std::holds_alternative<std::string>(data_); }
  bool IsObject() const { return std::holds_alternative<ObjectRef>(data_); }

  // The value as the type asks; a mismatch throws HostError.
  int32_t AsInteger() const;
  bool AsBoolean() const;
  double AsDouble() const;  // Integers widen
  const std::string& AsString() const;
  uint32_t Encoding() const { return encoding_; }  // of a String
  const ObjectRef& AsObject() const;
  void* Object() const;  // the object pointer, or null for Nil

  // "Nil", "Integer", ... for messages.
  std::string KindName() const;
  // The value as a listing shows it: 42, True, 1.5, "text", <Rect #3>.
  std::string ToString() const;

  friend bool operator==(const Value& a, const Value& b) {
    return a.data_ == b.data_ && (!a.IsString() || a.encoding_ == b.encoding_);
  }

 private:
  using Data = std::variant<Nil, int32_t, bool, double, std::string, ObjectRef>;
  Data data_;
  uint32_t encoding_ = kEncodingUTF8;
};

}  // namespace zelk::simhost
