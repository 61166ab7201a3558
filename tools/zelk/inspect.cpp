#include "inspect.h"

#include <string>

namespace zelk::cli {
namespace {

using bench::ClassInfo;
using bench::PropertyInfo;

std::string Access(const PropertyInfo& p) {
  if (p.Direct()) return "direct, offset " + std::to_string(p.param);
  if (p.Readable() && p.Assignable()) return "read-write";
  if (p.Readable()) return "read-only";
  if (p.Assignable()) return "write-only";
  return "no access";
}

void ListClass(const ClassInfo& cls, std::ostream& out) {
  out << "  class " << cls.name;
  if (!cls.superclassName.empty()) out << " inherits " << cls.superclassName;
  out << " (" << cls.dataSize << " bytes of instance data at offset " << cls.dataOffset << ")\n";
  for (const auto& p : cls.properties)
    out << "    property " << p.name << " As " << p.type << " (" << Access(p) << ")\n";
  for (const auto& m : cls.methods)
    out << "    method " << m.text << (m.secondRoutine != nullptr ? " (assignable)" : "") << "\n";
  for (const auto& c : cls.constants) out << "    constant " << c.name << " = " << c.value << "\n";
}

}  // namespace

void ListRegistrations(const bench::Host& host, const bench::LoadedPlugin& plugin,
                       std::ostream& out) {
  out << plugin.name << "\n";
  for (const std::string& entry : plugin.registrations) {
    const size_t space = entry.find(' ');
    const std::string kind = entry.substr(0, space);
    const std::string what = entry.substr(space + 1);
    if (kind == "class") {
      if (const ClassInfo* cls = host.FindClass(what)) ListClass(*cls, out);
    } else if (kind == "interface") {
      out << "  interface " << what << "\n";
      if (const auto* info = host.FindInterface(what))
        for (const auto& m : info->methods) out << "    method " << m.text << "\n";
    } else if (kind == "method") {
      out << "  method " << what << "\n";
    } else {
      out << "  " << entry << "\n";
    }
  }
  if (plugin.registrations.empty()) out << "  (registers nothing under this host)\n";
}

}  // namespace zelk::cli
