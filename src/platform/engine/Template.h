#pragma once
/// Templates (what objects are created from), the content registry and scenes.
///
/// A template is a builder: a function that fills a fresh root object with children,
/// components and their editor values. `Instantiate` runs it; the new objects are awakened after
/// the builder returns, so Awake sees the editor values. `Peek<T>()` reads a template's values
/// without creating it, from an inert prototype built once per world (never in a scene, never
/// awakened, never found).
///
/// `Content` is what an editor would have authored: templates by resource path and scenes by
/// name and build index. It is immutable once the worlds run and may be shared by many worlds.

#include "platform/engine/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace scramble {

class Template;

namespace detail {
/// The current world's inert prototype of a template (built on first use), or nullptr.
Object* Prototype(const Template& templ);
}  // namespace detail

class Template {
 public:
  using Builder = std::function<void(Object& root)>;

  Template() = default;
  /// `name` is the root object's name; the builder may change it.
  Template(std::string name, Builder build)
      : def_(std::make_shared<const Def>(Def{std::move(name), std::move(build)})) {}

  explicit operator bool() const { return def_ != nullptr; }
  const std::string& name() const { return def_->name; }
  const Builder& builder() const { return def_->build; }
  /// Identity of the template (same for copies).
  const void* id() const { return def_.get(); }
  friend bool operator==(const Template& a, const Template& b) { return a.def_ == b.def_; }

  /// A component of the template's prototype (root first, then its descendants), or nullptr.
  template <class T>
  const T* Peek() const {
    Object* proto = detail::Prototype(*this);
    return proto ? proto->GetComponentInChildren<T>(true) : nullptr;
  }

 private:
  struct Def {
    std::string name;
    Builder build;
  };
  std::shared_ptr<const Def> def_;
};

/// Creates an object from a template at a world pose (under `parent` if given). Returns
/// nullptr, with an error log line, for an empty template.
Object* Instantiate(const Template& templ, const Vector3& position, const Quaternion& rotation,
                    Object* parent = nullptr);
/// Creates an object from a template with the template's own pose, under `parent` if given.
Object* Instantiate(const Template& templ, Object* parent = nullptr);

namespace Resources {
/// The template registered at a resource path ("GameModes/GameMode3"), or an empty one.
Template Load(std::string_view path);
}  // namespace Resources

class Content {
 public:
  /// Builds a scene's objects with `Object::Create` in the scene being loaded.
  using SceneBuilder = std::function<void()>;
  struct SceneEntry {
    std::string name;
    int buildIndex;
    SceneBuilder build;
  };

  void AddTemplate(std::string path, Template templ);
  /// Registers a scene; its build index is its registration order, from 0.
  int AddScene(std::string name, SceneBuilder build);

  const Template* FindTemplate(std::string_view path) const;
  const SceneEntry* FindScene(std::string_view name) const;
  const SceneEntry* FindScene(int buildIndex) const;
  int sceneCount() const { return static_cast<int>(scenes_.size()); }
  std::vector<std::string> templatePaths() const;

 private:
  std::map<std::string, Template, std::less<>> templates_;
  std::vector<SceneEntry> scenes_;
};

namespace SceneManager {
/// Loads a scene at the start of the next frame: the active scene's objects are destroyed
/// (except those kept across loads), the new scene is built and awakened, the active-scene-
/// changed listeners are told, and the new objects start in that frame.
void LoadScene(std::string_view name);
void LoadScene(int buildIndex);
Scene GetActiveScene();
int sceneCountInBuildSettings();

using ActiveSceneChanged = std::function<void(const Scene& previous, const Scene& next)>;
/// Calls `listener` after every scene change while `owner` exists.
void AddActiveSceneChangedListener(Component& owner, ActiveSceneChanged listener);
void RemoveActiveSceneChangedListeners(Component& owner);
}  // namespace SceneManager

}  // namespace scramble
