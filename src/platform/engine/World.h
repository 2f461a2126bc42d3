#pragma once
/// `World`: one peer's whole engine.
///
/// A world owns its scenes and objects, clock, random generator, preference store, developer
/// log and its services (physics, room client, HTTP, adverts, ...). Several worlds live in one
/// process; nothing in the engine is process-wide. `World::Current()` is the world whose code is
/// running: it is set by a `World::Scope` at every entry into a world (its frame step and every
/// callback delivered to it).
///
/// One `Step(dt)` is one frame, in this order:
///   1. a scene change requested in the previous frame: old scene destroyed (except objects kept
///      across loads), new scene built (Awake, OnEnable), active-scene-changed listeners;
///   2. services deliver what arrived between frames (room messages, HTTP, adverts);
///   3. fixed steps (0..n of `fixedDeltaTime`): pending Starts, FixedUpdate, physics step and its
///      callbacks, routines waiting for the physics step;
///   4. pending Starts, then Update;
///   5. scheduled calls that are due, then routines resumed by next-frame and elapsed waits;
///   6. LateUpdate, OnGUI, then the services' late tick (the room's state stream);
///   7. end of frame: delayed destructions that are due, services' end of frame.
/// Destructions requested in a phase happen at the end of that phase. Start always precedes a
/// component's first FixedUpdate or Update, also for objects created during a frame.

#include "platform/engine/Object.h"
#include "platform/prefs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace scramble {

class Content;
class PrefsStore;
struct WorldImpl;

enum class LogLevel : std::uint8_t { Info, Warning, Error };

/// The developer log of one world, kept in memory so tests can read it.
class DevLog {
 public:
  struct Line {
    LogLevel level;
    std::string text;
    int frame;
  };
  void Write(LogLevel level, std::string text, int frame);
  const std::vector<Line>& lines() const { return lines_; }
  /// Whether some line (of the level, if given) contains `text`.
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  int CountLevel(LogLevel level) const;
  void Clear() { lines_.clear(); }
  /// Also print each line to standard error, prefixed with `prefix`.
  void SetEcho(bool echo, std::string prefix);

 private:
  std::vector<Line> lines_;
  bool echo_ = false;
  std::string prefix_;
};

/// Uniform random numbers for one world, reproducible for a seed on every platform.
class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);
  std::uint64_t NextU64();
  /// Int in [min, maxExclusive); min when the range is empty.
  int Range(int min, int maxExclusive);
  /// Float in [min, max], both ends included.
  float Range(float min, float max);
  /// Float in [0, 1].
  float Value();

 private:
  std::uint64_t s_[4];
};

/// A runtime extension of a world (physics, room client, ...), created on first use by
/// `World::Service<T>()` with `T(World&)`. Hooks run with the world current, in creation order.
class WorldService {
 public:
  virtual ~WorldService() = default;
  virtual void OnBeginFrame() {}                 ///< before step 1 (input edges)
  virtual void OnSceneLoaded(const Scene&) {}    ///< step 1, after the new scene is built
  virtual void OnDeliver() {}                    ///< step 2
  virtual void OnFixedStep(float) {}             ///< step 3, after FixedUpdate
  virtual void OnLateTick() {}                   ///< step 6, after LateUpdate
  virtual void OnEndOfFrame() {}                 ///< step 7
  /// Before the frame whose real time will end at `realTime`, on the thread that drives the
  /// worlds, one world after another (`World::BeforeFrame`): where a service reaches beyond
  /// its world (a simulated server that several worlds share), it does that work here, so that
  /// worlds stepped side by side never touch the shared part.
  virtual void BeforeFrame(double /*realTime*/) {}
};

struct WorldSettings {
  std::string name = "world";   ///< for log prefixes
  std::uint64_t seed = 1;       ///< random generator and GUIDs
  /// GUIDs (the account identifier) from the operating system's random source instead of the
  /// seed: an installed game, whose identifier must differ from every other install's.
  /// Simulations and runs given a seed keep seeded GUIDs.
  bool systemGuids = false;
  std::shared_ptr<const Content> content;  ///< templates and scenes; may be null in tests
  std::unique_ptr<PrefsStore> prefs;       ///< null: an in-memory store
  bool echoLog = false;         ///< print log lines to standard error too
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;  ///< longest frame the game clock advances by
};

class World {
 public:
  explicit World(WorldSettings settings = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world whose code is running. Asserts when none is.
  static World& Current();
  static World* TryCurrent();

  /// Makes a world current for its lifetime (nests; restores the previous one).
  class Scope {
   public:
    explicit Scope(World& world);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    World* previous_;
  };

  /// Runs one frame of `dt` seconds of real time (the game clock advances by dt * timeScale,
  /// at most `maximumDeltaTime`).
  void Step(float dt);
  /// Runs the services' `BeforeFrame` for a coming `Step(dt)`, with the world current. Drivers
  /// that step several worlds call it for each, in their order, before stepping any.
  void BeforeFrame(float dt);

  const std::string& name() const;
  DevLog& log();
  PrefsStore& Prefs();
  RandomSource& random();
  /// The content registry (an empty one when the settings gave none).
  const Content& content() const;

  // --- clocks (seconds) --------------------------------------------------------------------
  double time() const;             ///< game time: scaled; the fixed time inside fixed steps
  float deltaTime() const;         ///< scaled frame time; `fixedDeltaTime` inside fixed steps
  double unscaledTime() const;
  float unscaledDeltaTime() const;
  double realtimeSinceStartup() const;  ///< real time as the driver reported it
  float fixedDeltaTime() const;
  void SetFixedDeltaTime(float seconds);
  float timeScale() const;
  void SetTimeScale(float scale);
  int frameCount() const;
  bool inFixedStep() const;

  // --- scenes ------------------------------------------------------------------------------
  Scene activeScene() const;
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);
  /// Whether a scene load is waiting for the next frame.
  bool sceneLoadPending() const;
  /// Goes up with every change of the hierarchy (objects or components added, removed, shown,
  /// hidden or moved; not renamed): an answer that depends on the hierarchy alone stays right
  /// while this has not moved.
  std::uint64_t hierarchyVersion() const;

  // --- application -------------------------------------------------------------------------
  void OpenURL(std::string url);
  const std::vector<std::string>& openedUrls() const;
  /// Calls OnApplicationQuit on every live component and sets the quit flag for the driver.
  void Quit();
  bool quitRequested() const;

  /// Whether something draws this world (a window's renderer says so when it draws it). Work
  /// that only changes how the world looks to a camera (labels turned to face it and the like)
  /// is skipped in a world that nothing draws, as in a simulated match's peers.
  bool presented() const;
  void SetPresented(bool presented);

  // --- services and class-wide values --------------------------------------------------------
  template <class T>
  T& Service() {
    const void* key = &ServiceKey<T>;
    for (auto& [k, s] : services_) {
      if (k == key) return static_cast<T&>(*s);
    }
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    services_.emplace_back(key, std::move(owned));
    return ref;
  }
  template <class T>
  T* FindService() const {
    const void* key = &ServiceKey<T>;
    for (auto& [k, s] : services_) {
      if (k == key) return static_cast<T*>(s.get());
    }
    return nullptr;
  }
  /// The value of a class-wide field for this world, default-constructed on first use.
  template <class T>
  T& PerWorldValue(const void* key) {
    auto it = perWorld_.find(key);
    if (it == perWorld_.end()) it = perWorld_.emplace(key, std::make_shared<T>()).first;
    return *static_cast<T*>(it->second.get());
  }

  /// The engine's inside: for src/runtime alone (its header is found nowhere else).
  WorldImpl& impl() { return *impl_; }
  const std::vector<std::pair<const void*, std::unique_ptr<WorldService>>>& services() const {
    return services_;
  }

 private:
  template <class T>
  static inline const char ServiceKey = 0;

  std::unique_ptr<WorldImpl> impl_;
  std::vector<std::pair<const void*, std::unique_ptr<WorldService>>> services_;
  std::unordered_map<const void*, std::shared_ptr<void>> perWorld_;
};

/// A class-wide field: one value per world (`static inline PerWorld<Ref<InGameUI>> instance;`).
template <class T>
class PerWorld {
 public:
  T& get() const { return World::Current().PerWorldValue<T>(this); }
  void set(T value) const { get() = std::move(value); }
  T& operator*() const { return get(); }
  T* operator->() const { return &get(); }
};

}  // namespace scramble
