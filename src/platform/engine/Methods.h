#pragma once
/// Method tables: the methods of a component class that can be reached by name.
///
/// Two kinds: `Invokable` methods (scheduled calls and call-by-name messages; no argument or
/// one) and `Rpc` methods (reachable from the room service, with typed arguments). Only Rpc
/// entries can be called from the network. Arguments arrive as `Value`s and are checked
/// against the method's parameter types; a call with the wrong count or kinds is refused.
///
/// A class publishes its table by overriding `Component::Methods()`:
///
///   const MethodTable* Methods() const override {
///     static const MethodTable table = MethodTable::Of<RoomHandler>()
///         .Invokable("StartGameI", &RoomHandler::StartGameI)
///         .Rpc("LoadMap", &RoomHandler::LoadMap)
///         .Inherit(Base::Methods());
///     return &table;
///   }
///
/// An Rpc method may take `const CallInfo&` as its last parameter to learn who sent the call.

#include "platform/value.h"

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace scramble {

class Component;

/// Who sent a call and when, for RPCs (empty for local calls).
struct CallInfo {
  PlayerHandle sender;
  double serverTime = 0;  ///< server time at which the server relayed the call, seconds
};

enum class MethodKind : std::uint8_t { Invokable, Rpc };

enum class CallResult : std::uint8_t {
  Ok,
  NotFound,      ///< no method of that name and kind
  BadArguments,  ///< wrong argument count or kinds: refused, not executed
};

class MethodTable {
 public:
  struct Entry {
    std::string name;
    MethodKind kind;
    std::vector<ValueKind> params;
    std::function<void(Component&, const ValueList&, const CallInfo&)> call;
  };

  template <class C>
  class Builder;
  template <class C>
  static Builder<C> Of();

  /// The entry of that name and kind, or nullptr (searches inherited tables too).
  const Entry* Find(std::string_view name, MethodKind kind) const;

  /// Calls a method after checking the arguments. The caller logs refusals.
  CallResult Call(Component& target, std::string_view name, MethodKind kind, const ValueList& args,
                  const CallInfo& info = {}) const;

  /// Whether `args` fit the entry's parameters exactly.
  static bool ArgumentsMatch(const Entry& entry, const ValueList& args);

  /// "LoadMap(double)" for error messages.
  static std::string Signature(const Entry& entry);

  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::vector<const MethodTable*> bases_;
};

namespace detail {

template <class A>
using ArgType = std::remove_cvref_t<A>;

template <class... A>
constexpr bool LastIsCallInfo() {
  if constexpr (sizeof...(A) == 0) {
    return false;
  } else {
    using Last = std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
    return std::is_same_v<std::remove_cvref_t<Last>, CallInfo>;
  }
}

template <class C, class M, class... A, std::size_t... I>
void CallWithValues(C& target, M method, const ValueList& args, const CallInfo& info,
                    std::index_sequence<I...>) {
  if constexpr (LastIsCallInfo<A...>()) {
    (target.*method)(*args[I].template As<ArgType<std::tuple_element_t<I, std::tuple<A...>>>>()...,
                     info);
  } else {
    (target.*method)(*args[I].template As<ArgType<std::tuple_element_t<I, std::tuple<A...>>>>()...);
  }
}

}  // namespace detail

template <class C>
class MethodTable::Builder {
 public:
  /// A method with no argument, for Invoke and SendMessage.
  template <class B>
  Builder& Invokable(std::string name, void (B::*method)()) {
    static_assert(std::is_base_of_v<B, C>);
    Add<B>(std::move(name), MethodKind::Invokable, method);
    return *this;
  }
  /// A method with one argument, for SendMessage with a value.
  template <class B, class A>
  Builder& Invokable(std::string name, void (B::*method)(A)) {
    static_assert(std::is_base_of_v<B, C>);
    Add<B, A>(std::move(name), MethodKind::Invokable, method);
    return *this;
  }
  /// A method the room service may call, with typed arguments (and optionally CallInfo last).
  template <class B, class... A>
  Builder& Rpc(std::string name, void (B::*method)(A...)) {
    static_assert(std::is_base_of_v<B, C>);
    Add<B, A...>(std::move(name), MethodKind::Rpc, method);
    return *this;
  }
  /// Makes a base class's entries reachable too (searched after this class's own).
  Builder& Inherit(const MethodTable* base) {
    if (base) table_.bases_.push_back(base);
    return *this;
  }
  operator MethodTable() && { return std::move(table_); }
  operator MethodTable() & { return table_; }

 private:
  template <class B, class... A, class M>
  void Add(std::string name, MethodKind kind, M method) {
    constexpr bool takesInfo = detail::LastIsCallInfo<A...>();
    constexpr std::size_t valueCount = takesInfo ? sizeof...(A) - 1 : sizeof...(A);
    Entry entry;
    entry.name = std::move(name);
    entry.kind = kind;
    AddKinds<A...>(entry.params, std::make_index_sequence<valueCount>{});
    entry.call = [method](Component& target, const ValueList& args, const CallInfo& info) {
      detail::CallWithValues<B, M, A...>(static_cast<B&>(static_cast<C&>(target)), method, args,
                                         info, std::make_index_sequence<valueCount>{});
    };
    table_.entries_.push_back(std::move(entry));
  }
  template <class... A, std::size_t... I>
  static void AddKinds(std::vector<ValueKind>& out, std::index_sequence<I...>) {
    (out.push_back(ValueKindOf<detail::ArgType<std::tuple_element_t<I, std::tuple<A...>>>>::kind),
     ...);
  }

  MethodTable table_;
};

template <class C>
MethodTable::Builder<C> MethodTable::Of() {
  return Builder<C>();
}

}  // namespace scramble
