#pragma once
// The inside of a World: scene records, the live-component list, the start queue, destruction
// queues, the routine scheduler and scheduled calls. Only the runtime sees this.

#include "platform/engine.h"
#include "platform/prefs.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace scramble {

struct SceneRecord {
  Scene scene;
  std::vector<std::unique_ptr<Object>> roots;
};

struct WaitEntry {
  detail::RoutinePtr routine;
  std::uint32_t ticket;
  std::int64_t since;  // frame (or physics step) in which the wait began
};

struct TimedWaitEntry {
  double due;
  std::uint64_t seq;
  detail::RoutinePtr routine;
  std::uint32_t ticket;
  std::int64_t since;
};

struct UntilEntry {
  detail::RoutinePtr routine;
  std::uint32_t ticket;
  std::int64_t since;
  std::function<bool()> pred;
};

struct InvokeRecord {
  Ref<Component> target;
  std::string name;
  const MethodTable::Entry* entry;
  float rate;  // <= 0: once
  bool cancelled = false;
};

struct InvokeEntry {
  double due;
  std::uint64_t seq;
  std::shared_ptr<InvokeRecord> record;
};

struct DelayedDestroy {
  double due;
  std::uint64_t seq;
  Ref<Object> object;
  Ref<Component> component;
};

/// Slack when comparing due times with the clock: the clock sums float frame times, so a wait
/// of 0.1 s after five frames of 0.02 s must count as elapsed.
inline constexpr double kDueSlack = 1e-5;

template <class E>
struct LaterFirst {
  bool operator()(const E& a, const E& b) const {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
};

template <class E>
using MinHeap = std::priority_queue<E, std::vector<E>, LaterFirst<E>>;

struct WorldImpl {
  WorldImpl(World& world, WorldSettings settings);

  World& world;
  std::string name;
  std::shared_ptr<const Content> content;
  std::unique_ptr<PrefsStore> prefs;
  DevLog log;
  RandomSource random;
  /// GUIDs come from a stream of their own: making an identifier never shifts the game's
  /// random numbers (and the other way round).
  RandomSource guidRandom;
  bool systemGuids = false;  // GUIDs from the operating system instead of `guidRandom`
  float maximumDeltaTime;

  // Clocks.
  double time = 0, unscaledTime = 0, realTime = 0, fixedTime = 0;
  float deltaTime = 0, unscaledDeltaTime = 0, fixedDeltaTime = 0.02f, timeScale = 1;
  int frame = 0;
  std::int64_t physicsStep = 0;
  bool inFixed = false;

  // Scenes.
  SceneRecord active;
  SceneRecord kept;
  int nextSceneHandle = 1;
  const Content::SceneEntry* pendingLoad = nullptr;
  std::vector<std::pair<Ref<Component>, SceneManager::ActiveSceneChanged>> sceneListeners;
  std::unordered_map<const void*, std::unique_ptr<Object>> prototypes;
  std::vector<std::unique_ptr<Object>> prototypeStrays;  // parentless objects made by prototypes
  int buildingPrototype = 0;

  // Components.
  std::vector<Component*> live;  // slots go null on disable; compacted between phases
  /// Slots of `live` emptied since it was last compacted. The passes step over them; `live` is
  /// compacted (order kept) once they are a quarter of it, not after every frame that made one.
  std::size_t liveHoles = 0;
  /// Beside each slot of `live`: which frame hooks its component's class overrides (kHook*),
  /// so that the frame's passes skip, without touching them, the many components (colliders,
  /// renderers, plates) that have none. Zero for an empty slot.
  std::vector<std::uint8_t> liveHooks;
  static constexpr std::uint8_t kHookFixedUpdate = 1, kHookUpdate = 2, kHookLateUpdate = 4, kHookOnGUI = 8;
  /// The hooks by number: bit k of kHook* is hook k.
  enum HookIndex : int { kFixedUpdateHook, kUpdateHook, kLateUpdateHook, kOnGUIHook, kHooks };
  /// For each frame hook (bit k of kHook*): the slots of `live` whose class has it, ascending.
  /// A pass walks these instead of every live slot; a slot emptied since reads null in `live`.
  /// Appended to with `live`, rebuilt when `live` is compacted.
  std::vector<std::uint32_t> hookSlots[kHooks];
  /// Calls `hook` on each started component of the slots listed for `hook` (in slot order), as
  /// far as the list reached when the pass began: components made live during the pass wait
  /// for the next one.
  template <class F>
  void RunHook(int hook, F call) {
    const std::size_t n = hookSlots[hook].size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = live[hookSlots[hook][i]];
      if (c && c->started_) call(*c);
    }
  }
  /// Keyed by the class's `type_info` object: cheap to hash. Should a class have two such
  /// objects (one per shared library), it simply has two equal entries.
  std::unordered_map<const std::type_info*, std::uint8_t> hooksByClass;
  std::uint8_t HooksOf(Component& c);
  std::vector<Ref<Component>> pendingStart;
  int buildDepth = 0;
  std::vector<Ref<Component>> pendingAwake;

  // Destruction.
  std::vector<Ref<Object>> destroyObjects;
  std::vector<Ref<Component>> destroyComponents;
  MinHeap<DelayedDestroy> delayedDestroys;

  // Routines.
  std::vector<WaitEntry> nextFrameWaits;
  std::vector<WaitEntry> frameWaitScratch;
  std::vector<WaitEntry> physicsWaits;
  std::vector<UntilEntry> untilWaits;
  MinHeap<TimedWaitEntry> timedWaits;
  MinHeap<TimedWaitEntry> realTimedWaits;

  // Scheduled calls.
  std::vector<std::shared_ptr<InvokeRecord>> invokes;  // pending ones, for IsInvoking
  MinHeap<InvokeEntry> invokeQueue;
  bool invokesEnded = false;  // some record was cancelled or done: prune `invokes`

  // Finds by type: results kept until the hierarchy changes.
  /// The components of one find by type, kept until a change touches a component of that type.
  struct FoundByType {
    bool valid = false;
    bool (*matches)(Component*) = nullptr;
    std::vector<Component*> items;
    /// Whether components of a concrete class match (the answer depends on the class alone).
    std::vector<std::pair<const std::type_info*, bool>> classes;
    bool Matches(Component& c);
  };
  /// Goes up with every change of the hierarchy (objects or components added, removed, shown,
  /// hidden or moved), for caches of its own kind.
  std::uint64_t hierarchyVersion = 0;
  /// Every find by type this world was asked, in the order first asked (stable addresses).
  std::vector<std::unique_ptr<FoundByType>> finds;
  /// The finds by the `type_info` object of their type, hashed by address: hashing a type's
  /// name was dearer than the find itself. A type with two such objects (one per shared
  /// library) has two finds, each kept and dropped correctly on its own.
  std::unordered_map<const std::type_info*, FoundByType*> foundByType;
  /// The finds of `FindObjectOfType<T>` and friends by the type's process-wide number
  /// (`detail::ActiveComponentsOf`): no hashing at all. Null until first asked here.
  std::vector<FoundByType*> foundBySlot;
  FoundByType& FindEntry(const std::type_info& key, bool (*matches)(Component*));
  const std::vector<Component*>& FoundItems(FoundByType& entry);
  /// For each concrete class met in a change: the finds it matches, among the first `checked`
  /// finds (later ones are classified when the class is next met).
  struct ClassFinds {
    std::size_t checked = 0;
    std::vector<FoundByType*> matching;
  };
  std::unordered_map<const std::type_info*, ClassFinds> findsOfClass;
  /// The finds that a component of the class of `c` belongs to start again.
  void DropFindsOf(Component& c);
  std::vector<Component*> classSamples;  // scratch of SubtreeChanged
  /// Finds by name or path: the last answer for each path asked, kept while no object is added,
  /// removed, shown, hidden, moved or renamed (`hierarchyVersion` and `renames` unchanged).
  struct FoundByName {
    std::string path;
    std::uint64_t version = 0;
    std::uint64_t renames = 0;
    Ref<Object> found;
  };
  static constexpr std::size_t kFoundByNameKept = 16;
  std::vector<FoundByName> foundByName;
  std::size_t foundByNameNext = 0;  // the entry a new path replaces once all are taken
  /// Goes up whenever an object is renamed.
  std::uint64_t renames = 0;
  /// Any part of the hierarchy may have changed: every find starts again.
  void HierarchyChanged() {
    ++hierarchyVersion;
    for (auto& entry : finds) entry->valid = false;
  }
  /// `root` and its descendants were added, removed, shown, hidden or moved: the finds whose
  /// type one of their components has start again; the others still hold (their order too).
  void SubtreeChanged(Object& root);
  /// A component was added to or removed from a loaded object.
  void ComponentChanged(Component& c);
  /// An object without components was added.
  void EmptyObjectAdded() { ++hierarchyVersion; }

  std::uint64_t seq = 0;
  std::vector<std::string> openedUrls;
  bool quit = false;
  bool presented = false;

  // --- lifecycle (World.cpp / Lifecycle.cpp) ---
  void Activate(Component& c);
  void Deactivate(Component& c, bool endRoutines);
  void OnHierarchyActiveChanged(Object& top, bool nowActive);
  void AddLive(Component& c);
  void RemoveLive(Component& c);
  void CompactLive();
  void FlushStarts();
  void BeginBuild() { ++buildDepth; }
  void EndBuild();
  void MarkDestroy(Object& o);
  void MarkDestroy(Component& c);
  void FlushDestroys();
  void DestroyObjectNow(Object& o);
  void DestroyComponentNow(Component& c);
  std::unique_ptr<Object> Detach(Object& o);
  void RunDelayedDestroys();

  // --- scenes (Scenes.cpp) ---
  void LoadPendingScene();
  SceneRecord* RecordOf(int handle);
  void AddRoot(std::unique_ptr<Object> o, int sceneHandle);
  /// A root for a template's prototype: in no scene, never awakened, never found.
  std::unique_ptr<Object> MakeInertRoot(std::string rootName);

  // --- routines and scheduled calls (Scheduler.cpp) ---
  void ResumeFrameWaits();
  void ResumePhysicsWaits();
  void RunDueInvokes();
  void CancelInvokes(Component& c, std::string_view method, bool all);

  void Error(std::string text);
  void Info(std::string text);
};

/// Demangled class name of a component, for error messages.
std::string TypeName(const Component& c);

/// RAII build batch: components attached inside are awakened when the outermost batch ends.
class BuildBatch {
 public:
  explicit BuildBatch(WorldImpl& w) : w_(w) { w_.BeginBuild(); }
  ~BuildBatch() { w_.EndBuild(); }

 private:
  WorldImpl& w_;
};

}  // namespace scramble
