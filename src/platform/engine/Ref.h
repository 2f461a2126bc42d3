#pragma once
/// `Ref<T>`: the only way to hold another object or component across calls.
///
/// A Ref reads as empty once its target has been destroyed (at the end of the frame phase in
/// which `Destroy` was called), so game code can treat a destroyed object as absent without
/// dangling pointers. Refs are cheap to copy (an intrusive count on a small token) and are
/// not thread-safe: a world and everything in it lives on one thread. Dereferencing an empty
/// Ref (`->`, `*`) stops the process with a message in every build.

#include "platform/check.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace scramble {

namespace detail {

/// Shared between a tracked target and every Ref to it. Outlives the target while Refs exist.
struct LifeToken {
  int refs = 1;  // the target's own reference plus one per Ref
  bool alive = true;
  void AddRef() { ++refs; }
  /// Drops one reference; the last one frees the token. Out of line: inlined into a function
  /// that drops several Refs to one token, GCC cannot see that only the last one frees it.
  void Release();
};

}  // namespace detail

/// Base of everything a Ref can point at (objects and components).
class LifeTracked {
 public:
  LifeTracked() : token_(new detail::LifeToken) {}
  LifeTracked(const LifeTracked&) = delete;
  LifeTracked& operator=(const LifeTracked&) = delete;
  virtual ~LifeTracked() {
    token_->alive = false;
    token_->Release();
  }
  detail::LifeToken* lifeToken() const { return token_; }

 private:
  detail::LifeToken* token_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  Ref(T& target) { Reset(&target); }
  Ref(const Ref& other) : ptr_(other.ptr_), token_(other.token_) {
    if (token_) token_->AddRef();
  }
  Ref(Ref&& other) noexcept : ptr_(other.ptr_), token_(other.token_) {
    other.ptr_ = nullptr;
    other.token_ = nullptr;
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    Reset(other.get());
  }
  ~Ref() {
    if (token_) token_->Release();
  }
  Ref& operator=(const Ref& other) {
    if (this != &other) {
      Ref copy(other);
      Swap(copy);
    }
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    Ref moved(std::move(other));
    Swap(moved);
    return *this;
  }
  Ref& operator=(T* target) {
    Reset(target);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    Reset(nullptr);
    return *this;
  }

  /// The target, or nullptr when empty or destroyed.
  T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    SCRAMBLE_CHECK(p, "Ref is empty or its target was destroyed; check it before use");
    return p;
  }
  T& operator*() const { return *operator->(); }

  /// Same target (two empty or destroyed Refs are equal).
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

  void Reset(T* target) {
    detail::LifeToken* token = target ? static_cast<const LifeTracked*>(target)->lifeToken() : nullptr;
    if (token) token->AddRef();
    if (token_) token_->Release();
    ptr_ = target;
    token_ = token;
  }

 private:
  void Swap(Ref& other) noexcept {
    std::swap(ptr_, other.ptr_);
    std::swap(token_, other.token_);
  }

  T* ptr_ = nullptr;
  detail::LifeToken* token_ = nullptr;
};

}  // namespace scramble
