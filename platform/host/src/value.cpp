/*
 * Counts references to host objects and gives checked reads of a value holding one of six kinds.
 * Copying a reference retains through the current host and dropping one releases through it, so
 * the counts balance as values travel. Typed reads throw HostError for another kind, while
 * ToString and KindName describe whatever is held.
 */
#include "zelk/simhost/value.h"

#include <cstdio>

#include "zelk/simhost/host.h"

namespace zelk::simhost {

// Takes over a reference the caller already owns, so the count is not raised.
ObjectRef ObjectRef::Adopt(void* object) { return ObjectRef(object); }

ObjectRef ObjectRef::Retain(void* object) {
  if (object != nullptr) Host::Current().Retain(object);
  return ObjectRef(object);
}

ObjectRef::ObjectRef(const ObjectRef& other) : object_(other.object_) {
  if (object_ != nullptr) Host::Current().Retain(object_);
}

ObjectRef::ObjectRef(ObjectRef&& other) noexcept : object_(other.object_) {
  other.object_ = nullptr;
}

// The by-value parameter has already been copied or moved, so the swap leaves the old object in it
// to be released on return; self-assignment therefore works.
ObjectRef& ObjectRef::operator=(ObjectRef other) noexcept {
  std::swap(object_, other.object_);
  return *this;
}

ObjectRef::~ObjectRef() { Reset(); }

// Hands the counted reference to the caller, who must now release it.
void* ObjectRef::Release() {
  void* object = object_;
  object_ = nullptr;
  return object;
}

void ObjectRef::Reset() {
  if (object_ == nullptr) return;
  // A reference outliving its host has nothing left to drop.
  if (Host* host = Host::CurrentOrNull()) host->Release(object_);
  object_ = nullptr;
}

namespace {

[[noreturn]] void Mismatch(const Value& value, const char* wanted) {
  throw HostError(std::string("expected ") + wanted + ", got " + value.KindName());
}

}  // namespace

int32_t Value::AsInteger() const {
  if (auto* v = std::get_if<int32_t>(&data_)) return *v;
  Mismatch(*this, "an Integer");
}

bool Value::AsBoolean() const {
  if (auto* v = std::get_if<bool>(&data_)) return *v;
  Mismatch(*this, "a Boolean");
}

double Value::AsDouble() const {
  if (auto* v = std::get_if<double>(&data_)) return *v;
  // An Integer widens to a Double exactly; AsInteger offers no way back.
  if (auto* v = std::get_if<int32_t>(&data_)) return *v;
  Mismatch(*this, "a Double");
}

const std::string& Value::AsString() const {
  if (auto* v = std::get_if<std::string>(&data_)) return *v;
  Mismatch(*this, "a String");
}

const ObjectRef& Value::AsObject() const {
  if (auto* v = std::get_if<ObjectRef>(&data_)) return *v;
  Mismatch(*this, "an object");
}

void* Value::Object() const {
  if (auto* v = std::get_if<ObjectRef>(&data_)) return v->get();
  if (IsNil()) return nullptr;
  Mismatch(*this, "an object or Nil");
}

std::string Value::KindName() const {
  static const char* const kNames[] = {"Nil", "Integer", "Boolean", "Double", "String", "Object"};
  // The names must stay in the order of the alternatives in data_.
  return kNames[data_.index()];
}

std::string Value::ToString() const {
  switch (data_.index()) {
    case 0:
      return "Nil";
    case 1:
      return std::to_string(std::get<int32_t>(data_));
    case 2:
      return std::get<bool>(data_) ? "True" : "False";
    case 3: {
      char text[40];
      // Fifteen digits print 0.1 as 0.1 and 2.0 as 2.
      std::snprintf(text, sizeof text, "%.15g", std::get<double>(data_));
      return text;
    }
    case 4:
      return '"' + std::get<std::string>(data_) + '"';
    default: {
      Host* host = Host::CurrentOrNull();
      void* object = std::get<ObjectRef>(data_).get();
      return "<" + (host != nullptr ? host->NameOf(object) : std::string("object")) + ">";
    }
  }
}

}  // namespace zelk::simhost
