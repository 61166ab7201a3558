/*
 * Reports what a plugin registered with the host, as text or JSON, and looks for contradictions in
 * it. FindInconsistencies builds the list of problems, which the caller passes on to
 * ListRegistrations or WriteRegistrationsJson. Both writers walk the plugin's registration entries
 * through ForEachRegistration and look up the classes and interfaces named there. A class's member
 * lists also hold what extensions appended, so its own members are cut off by the counts in its
 * record, and extension members are found through the extension's record.
 */
#include "inspect.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <span>
#include <string>

#include "json.h"

namespace zelk::cli {
namespace {

using simhost::ClassInfo;
using simhost::Declaration;
using simhost::MethodInfo;
using simhost::PropertyInfo;
using simhost::SameName;
using zelk::ClassDefinition;

std::string Lower(std::string text) {
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char can hold for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Access(const PropertyInfo& p) {
  // Tested first, so a direct property is called direct whatever the other two tests would say.
  if (p.Direct()) return "direct";
  if (p.Readable() && p.Assignable()) return "read-write";
  if (p.Readable()) return "read-only";
  if (p.Assignable()) return "write-only";
  return "no access";
}

std::string AccessText(const PropertyInfo& p) {
  // For a direct property `param` is the byte offset of its field.
  return p.Direct() ? "direct, offset " + std::to_string(p.param) : Access(p);
}

// Bytes a directly accessed field of `type` occupies.
int32_t FieldBytes(const std::string& type) {
  // Types other than these two count as four bytes; the overlap check in CheckClass rests on these
  // sizes.
  if (SameName(type, "Boolean")) return 1;
  if (SameName(type, "Double")) return 8;
  return 4;
}

// The properties of an extension record, as the host read them.
std::vector<PropertyInfo> ExtensionProperties(const ClassDefinition& record) {
  // Read from the record itself, because the class's own list does not show where one extension's
  // properties begin.
  std::vector<PropertyInfo> properties;
  for (uint32_t i = 0; i < record.propertyCount; ++i) {
    const auto& p = record.properties[i];
    properties.push_back({p.name, p.type, p.flags, p.getter, p.setter, p.param});
  }
  return properties;
}

// The methods an extension record added to `cls`: those of the extending
// plugin whose text matches a declaration in the record.
std::vector<const MethodInfo*> ExtensionMethods(const ClassInfo& cls, const ClassDefinition& record,
                                                uint32_t stride) {
  std::vector<const MethodInfo*> methods;
  for (uint32_t i = 0; i < record.methodCount; ++i) {
    // Records lie `stride` bytes apart, which need not be the size of CompactMethodDefinition, so
    // the address is worked out in bytes: with a stride of 24, record 2 starts at byte 48. Callers
    // pass the class's methodRecordBytes.
    const auto* bytes = static_cast<const uint8_t*>(record.methods) + size_t{i} * stride;
    const char* text = reinterpret_cast<const zelk::CompactMethodDefinition*>(bytes)->declaration;
    // The match is on the declaration text. Methods already taken are passed over, so two records
    // with the same text pick two different entries. The pointers lead into cls.methods and hold
    // only while that list is unchanged.
    for (const MethodInfo& m : cls.methods)
      if (text != nullptr && m.text == text &&
          std::find(methods.begin(), methods.end(), &m) == methods.end()) {
        methods.push_back(&m);
        break;
      }
  }
  return methods;
}

std::string Signature(const Declaration& d) {
  // Holds what tells overloads apart: name, parameter types and ByRef, but neither parameter names
  // nor the result. "Foo(ByRef a As Integer, b As String)" gives "foo(byref integer,string,)"; the
  // trailing comma does no harm, since these strings are only compared with each other.
  std::string text = Lower(d.name) + "(";
  for (const auto& p : d.parameters) text += (p.byRef ? "byref " : "") + Lower(p.type) + ",";
  return text + ")";
}

// An empty `className`, as passed for global methods, turns the constructor check off.
void CheckMethods(const std::string& owner, const std::vector<const MethodInfo*>& methods,
                  const std::string& className, std::vector<std::string>& problems) {
  std::map<std::string, const MethodInfo*> seen;
  for (const MethodInfo* m : methods) {
    const Declaration& d = m->declaration;
    // A failed emplace leaves the first method in the map, so the message can name both the
    // newcomer and the one it clashes with.
    if (!seen.emplace(Signature(d), m).second)
      problems.push_back(owner + ": " + m->text + " has the same parameters as " +
                         seen[Signature(d)]->text + ": no call can choose between them");
    if (m->secondRoutine != nullptr && (!d.result || !d.parameters.empty()))
      problems.push_back(owner + ": " + m->text +
                         " has a setter routine but is no getter (a getter has a result and no "
                         "parameters)");
    if (!className.empty() && SameName(d.name, className) && d.result)
      problems.push_back(owner + ": constructor " + m->text + " declares a result");
  }
}

void CheckClass(const ClassInfo& cls, const std::string& pluginName,
                std::vector<std::string>& problems) {
  const std::string owner = "class " + cls.name;
  std::vector<const MethodInfo*> methods;
  // Methods are limited to this plugin's, whereas the property and constant checks below cover the
  // whole class, whoever added them.
  for (const MethodInfo& m : cls.methods)
    if (m.plugin == pluginName) methods.push_back(&m);
  CheckMethods(owner, methods, cls.name, problems);
  std::map<std::string, std::string> names;
  for (const PropertyInfo& p : cls.properties)
    if (!names.emplace(Lower(p.name), p.name).second)
      problems.push_back(owner + ": property " + p.name + " is registered twice");
  // `names` has lower-case keys, so a property and a method that differ only in case still clash.
  for (const MethodInfo* m : methods)
    if (names.count(Lower(m->declaration.name)) != 0)
      problems.push_back(owner + ": " + m->declaration.name + " is both a property and a method");
  for (const PropertyInfo& p : cls.properties)
    if (!p.Readable() && !p.Assignable())
      problems.push_back(owner + ": property " + p.name + " can be neither read nor assigned");
  // Directly accessed fields that share bytes.
  for (size_t i = 0; i < cls.properties.size(); ++i)
    for (size_t j = i + 1; j < cls.properties.size(); ++j) {
      // j starts after i, so each pair is compared once and no field with itself.
      const PropertyInfo& a = cls.properties[i];
      const PropertyInfo& b = cls.properties[j];
      if (!a.Direct() || !b.Direct()) continue;
      // Two ranges overlap when each starts before the other ends. A Double at 8 covers bytes 8 to
      // 15: an Integer at 12 overlaps it (8 < 16 and 12 < 16), one at 16 does not (16 < 16 fails).
      if (a.param < b.param + FieldBytes(b.type) && b.param < a.param + FieldBytes(a.type))
        problems.push_back(owner + ": fields " + a.name + " and " + b.name + " overlap");
    }
  std::map<std::string, int> constants;
  // The old count is 1 only at the second sighting, so a constant registered three times is still
  // reported once.
  for (const auto& c : cls.constants)
    if (constants[Lower(c.name)]++ == 1)
      problems.push_back(owner + ": constant " + c.name + " is registered twice");
}

// A class's members from its own record: extensions append theirs after them.
template <class T>
std::span<const T> Leading(const std::vector<T>& all, const ClassInfo& cls,
                           uint32_t ClassDefinition::*count) {
  // With a propertyCount of 3 and five properties in the list, the first three are the class's
  // own. The minimum keeps the span inside the list; a class without a record yields the whole
  // list. The span is a view and must not outlive `cls`.
  const size_t n =
      cls.record != nullptr ? std::min<size_t>(cls.record->*count, all.size()) : all.size();
  return std::span<const T>(all.data(), n);
}
std::span<const PropertyInfo> OwnProperties(const ClassInfo& cls) {
  return Leading(cls.properties, cls, &ClassDefinition::propertyCount);
}
std::span<const MethodInfo> OwnMethods(const ClassInfo& cls) {
  return Leading(cls.methods, cls, &ClassDefinition::methodCount);
}
std::span<const simhost::ConstantInfo> OwnConstants(const ClassInfo& cls) {
  return Leading(cls.constants, cls, &ClassDefinition::constantCount);
}

void ListProperty(const PropertyInfo& p, std::ostream& out) {
  out << "    property " << p.name << " As " << p.type << " (" << AccessText(p) << ")\n";
}

void ListMethod(const MethodInfo& m, std::ostream& out) {
  out << "    method " << m.text << (m.secondRoutine != nullptr ? " (assignable)" : "") << "\n";
}

// Classes the host itself has (Movie, FolderItem...) come with no record.
bool IsHostClass(const ClassInfo* cls) { return cls != nullptr && cls->record == nullptr; }

void ListClass(const ClassInfo& cls, std::ostream& out) {
  out << "  class " << cls.name;
  // A superclass that was not resolved is null, which IsHostClass answers with false, so its name
  // is printed alone.
  if (!cls.superclassName.empty())
    out << " inherits " << (IsHostClass(cls.superclass) ? "the host class " : "")
        << cls.superclassName;
  out << " (" << cls.dataSize << " bytes of instance data at offset " << cls.dataOffset;
  if (cls.flags != 0) out << ", flags " << cls.flags;
  out << ")\n";
  for (const auto& p : OwnProperties(cls)) ListProperty(p, out);
  for (const auto& m : OwnMethods(cls)) ListMethod(m, out);
  for (const auto& c : OwnConstants(cls))
    out << "    constant " << c.name << " = " << c.value << "\n";
}

// "class extension Movie" entries name the class; the n-th such entry of a
// plugin for one class is its n-th extension record of that class.
const ClassDefinition* ExtensionRecord(const ClassInfo& cls, size_t index) {
  // Null when there are more entries than records; the writers then leave out the members.
  return index < cls.extensions.size() ? cls.extensions[index] : nullptr;
}

template <class Fn>
void ForEachRegistration(const simhost::Host& host, const simhost::LoadedPlugin& plugin, Fn&& fn) {
  // Counts extension entries per class for this walk only. It is up to `fn` to advance the count
  // once for each extension entry, or later entries would be paired with the wrong record.
  std::map<std::string, size_t> extensionsSeen;
  for (const std::string& entry : plugin.registrations) {
    // "class Foo" splits into "class" and "Foo"; "class extension Movie" ends up as "extension"
    // and "Movie". In an entry without a space, npos + 1 wraps to 0, so both parts are the whole
    // entry.
    const size_t space = entry.find(' ');
    std::string kind = entry.substr(0, space);
    std::string what = entry.substr(space + 1);
    if (kind == "class" && what.rfind("extension ", 0) == 0) {
      kind = "extension";
      what = what.substr(10);
    }
    fn(kind, what, extensionsSeen);
  }
}

}  // namespace

std::vector<std::string> FindInconsistencies(const simhost::Host& host,
                                             const simhost::LoadedPlugin& plugin) {
  // Starts from the problems the host has collected, which are not narrowed to this plugin.
  std::vector<std::string> problems = host.Problems();
  std::vector<const MethodInfo*> globals;
  for (const MethodInfo& m : host.GlobalMethods())
    if (m.plugin == plugin.name) globals.push_back(&m);
  CheckMethods("global methods", globals, "", problems);
  // Each class the plugin registered or extended, once.
  std::vector<const ClassInfo*> checked;
  for (const std::string& entry : plugin.registrations) {
    if (entry.rfind("class ", 0) != 0) continue;
    const bool extension = entry.rfind("class extension ", 0) == 0;
    // 16 and 6 are the lengths of "class extension " and "class ", so the rest is the class name.
    const ClassInfo* cls = host.FindClass(entry.substr(extension ? 16 : 6));
    // Classes are compared by address, so one that is both registered and extended, or extended
    // twice, gets a single check. Names the host does not know are skipped.
    if (cls == nullptr || std::find(checked.begin(), checked.end(), cls) != checked.end()) continue;
    checked.push_back(cls);
    CheckClass(*cls, plugin.name, problems);
  }
  return problems;
}

void ListRegistrations(const simhost::Host& host, const simhost::LoadedPlugin& plugin,
                       const std::vector<std::string>& problems, std::ostream& out) {
  out << plugin.name << "\n";
  ForEachRegistration(
      host, plugin,
      [&](const std::string& kind, const std::string& what,
          std::map<std::string, size_t>& extensionsSeen) {
        if (kind == "class") {
          if (const ClassInfo* cls = host.FindClass(what)) ListClass(*cls, out);
        } else if (kind == "extension") {
          const ClassInfo* cls = host.FindClass(what);
          out << "  class extension " << what;
          if (IsHostClass(cls)) out << " (the host class " << cls->name << ")";
          out << "\n";
          // The first entry for a class takes record 0, the second record 1. The lower-case key
          // lets "Movie" and "movie" share one count.
          const ClassDefinition* record =
              cls != nullptr ? ExtensionRecord(*cls, extensionsSeen[Lower(what)]++) : nullptr;
          // Leaves only this entry's callback; the walk goes on with the next one.
          if (record == nullptr) return;
          for (const auto& p : ExtensionProperties(*record)) ListProperty(p, out);
          // `cls` can be dereferenced here, because a record is found only when the class was.
          for (const MethodInfo* m : ExtensionMethods(*cls, *record, cls->methodRecordBytes))
            ListMethod(*m, out);
        } else if (kind == "interface") {
          out << "  interface " << what << "\n";
          if (const auto* info = host.FindInterface(what))
            for (const auto& m : info->methods) out << "    method " << m.text << "\n";
        } else if (kind == "method") {
          out << "  method " << what << "\n";
        } else {
          out << "  " << kind << " " << what << "\n";
        }
      });
  if (plugin.registrations.empty()) out << "  (registers nothing under this host)\n";
  for (const auto& problem : problems) out << "  problem: " << problem << "\n";
}

namespace {

void JsonProperty(const PropertyInfo& p, JsonWriter& json) {
  json.BeginObject();
  json.Key("name");
  json.String(p.name);
  json.Key("type");
  json.String(p.type);
  json.Key("access");
  json.String(Access(p));
  // Both branches write the same number; the key tells whether it is a byte offset or a plain
  // parameter.
  if (p.Direct()) {
    json.Key("offset");
    json.Integer(p.param);
  } else {
    json.Key("param");
    json.Integer(p.param);
  }
  json.Key("flags");
  json.Integer(p.flags);
  json.EndObject();
}

void JsonMethod(const MethodInfo& m, JsonWriter& json) {
  json.BeginObject();
  json.Key("declaration");
  json.String(m.text);
  json.Key("name");
  json.String(m.declaration.name);
  json.Key("parameters");
  json.BeginArray();
  for (const auto& p : m.declaration.parameters) {
    json.BeginObject();
    json.Key("name");
    json.String(p.name);
    json.Key("type");
    json.String(p.type);
    json.Key("byRef");
    json.Boolean(p.byRef);
    json.Key("default");
    json.OptionalString(p.defaultValue);
    json.EndObject();
  }
  json.EndArray();
  json.Key("result");
  json.OptionalString(m.declaration.result);
  json.Key("assignable");
  // A second routine is the setter, so its presence alone makes the method assignable.
  json.Boolean(m.secondRoutine != nullptr);
  json.Key("flags");
  json.Integer(m.flags);
  json.EndObject();
}

}  // namespace

// Writes one object per plugin. Begin and End calls have to stay paired, and each Key needs
// exactly one value after it, on the branches that skip a lookup too. Which keys follow "kind"
// depends on the kind, and details are left out when the host cannot find the name.
void WriteRegistrationsJson(const simhost::Host& host, const simhost::LoadedPlugin& plugin,
                            const std::vector<std::string>& problems, JsonWriter& json) {
  json.BeginObject();
  json.Key("file");
  json.String(plugin.name);
  json.Key("hostVersion");
  if (host.Options().version)
    json.Number(*host.Options().version);
  else
    json.Null();
  json.Key("registrations");
  json.BeginArray();
  ForEachRegistration(
      host, plugin,
      [&](const std::string& kind, const std::string& what,
          std::map<std::string, size_t>& extensionsSeen) {
        json.BeginObject();
        json.Key("kind");
        json.String(kind);
        if (kind == "method") {
          json.Key("declaration");
          json.String(what);
          // Matched on plugin as well as text, since another plugin may declare the same method.
          // The break keeps the "method" key from appearing twice in one object.
          for (const MethodInfo& m : host.GlobalMethods())
            if (m.plugin == plugin.name && m.text == what) {
              json.Key("method");
              JsonMethod(m, json);
              break;
            }
        } else if (kind == "class") {
          json.Key("name");
          json.String(what);
          if (const ClassInfo* cls = host.FindClass(what)) {
            json.Key("superclass");
            // "superclass" is present for each class that is found, and null when it inherits from
            // nothing.
            if (cls->superclassName.empty())
              json.Null();
            else
              json.String(cls->superclassName);
            json.Key("instanceDataSize");
            json.Integer(cls->dataSize);
            json.Key("instanceDataOffset");
            json.Integer(cls->dataOffset);
            json.Key("flags");
            json.Integer(cls->flags);
            json.Key("methodRecordBytes");
            json.Integer(cls->methodRecordBytes);
            json.Key("properties");
            json.BeginArray();
            for (const auto& p : OwnProperties(*cls)) JsonProperty(p, json);
            json.EndArray();
            json.Key("methods");
            json.BeginArray();
            for (const auto& m : OwnMethods(*cls)) JsonMethod(m, json);
            json.EndArray();
            json.Key("constants");
            json.BeginArray();
            for (const auto& c : OwnConstants(*cls)) {
              json.BeginObject();
              json.Key("name");
              json.String(c.name);
              json.Key("value");
              json.String(c.value);
              json.EndObject();
            }
            json.EndArray();
          }
        } else if (kind == "extension") {
          json.Key("name");
          json.String(what);
          const ClassInfo* cls = host.FindClass(what);
          if (IsHostClass(cls)) {
            json.Key("hostClass");
            json.String(cls->name);
          }
          // Pairs entries with records by the same counting as the text listing, so both outputs
          // show the same members for an entry.
          const ClassDefinition* record =
              cls != nullptr ? ExtensionRecord(*cls, extensionsSeen[Lower(what)]++) : nullptr;
          if (record != nullptr) {
            json.Key("properties");
            json.BeginArray();
            for (const auto& p : ExtensionProperties(*record)) JsonProperty(p, json);
            json.EndArray();
            json.Key("methods");
            json.BeginArray();
            for (const MethodInfo* m : ExtensionMethods(*cls, *record, cls->methodRecordBytes))
              JsonMethod(*m, json);
            json.EndArray();
          }
        } else if (kind == "interface") {
          json.Key("name");
          json.String(what);
          if (const auto* info = host.FindInterface(what)) {
            json.Key("methods");
            json.BeginArray();
            for (const auto& m : info->methods) JsonMethod(m, json);
            json.EndArray();
          }
        } else {
          // Kinds without a branch of their own keep the rest of their entry as plain text.
          json.Key("entry");
          json.String(what);
        }
        json.EndObject();
      });
  json.EndArray();
  json.Key("problems");
  json.BeginArray();
  // Written as passed in; this function does no checking of its own.
  for (const auto& p : problems) json.String(p);
  json.EndArray();
  json.EndObject();
}

}  // namespace zelk::cli
