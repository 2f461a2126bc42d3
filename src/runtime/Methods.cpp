// Method tables: lookup by name and kind, argument checks, calls.

#include "platform/engine/Methods.h"

namespace scramble {

// Own entries are searched before the bases, and each base searches itself the same way, so a
// class's entry hides one of the same name and kind further up.
const MethodTable::Entry* MethodTable::Find(std::string_view name, MethodKind kind) const {
  for (const Entry& e : entries_) {
    if (e.kind == kind && e.name == name) return &e;
  }
  for (const MethodTable* base : bases_) {
    if (const Entry* e = base->Find(name, kind)) return e;
  }
  return nullptr;
}

// Kinds must be equal position by position with no conversion, and an empty list fits only a
// method without parameters. Call checks this first, so the entry's function receives only
// arguments of the declared kinds.
bool MethodTable::ArgumentsMatch(const Entry& entry, const ValueList& args) {
  if (args.size() != entry.params.size()) return false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].kind() != entry.params[i]) return false;
  }
  return true;
}

CallResult MethodTable::Call(Component& target, std::string_view name, MethodKind kind,
                             const ValueList& args, const CallInfo& info) const {
  const Entry* entry = Find(name, kind);
  if (!entry) return CallResult::NotFound;
  if (!ArgumentsMatch(*entry, args)) return CallResult::BadArguments;
  entry->call(target, args, info);
  return CallResult::Ok;
}

std::string MethodTable::Signature(const Entry& entry) {
  std::string s = entry.name + "(";
  for (std::size_t i = 0; i < entry.params.size(); ++i) {
    if (i) s += ", ";
    s += KindName(entry.params[i]);
  }
  return s + ")";
}

}  // namespace scramble
