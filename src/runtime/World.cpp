/*
 * Sets a world up, takes it down and advances it frame by frame. Step moves the clocks, then runs
 * services, hooks, scheduled calls and routines in a fixed order, flushing pending destroys
 * between phases so that later ones do not meet what earlier ones removed. Code called from there
 * finds its world through a per-thread pointer, which World::Scope sets and restores.
 */
#include "runtime/World.h"

#include "platform/prefs.h"
#include "runtime/prefs/MemoryPrefsStore.h"

#include <cstdio>
#include <cstdlib>

namespace scramble {

namespace {
thread_local World* tCurrent = nullptr;

const Content& EmptyContent() {
  static const Content empty;
  return empty;
}
}  // namespace

// Both random streams come from one seed; the XOR makes them start apart, so GUIDs do not mirror
// the game's numbers.
WorldImpl::WorldImpl(World& w, WorldSettings s)
    : world(w),
      name(std::move(s.name)),
      content(std::move(s.content)),
      prefs(std::move(s.prefs)),
      random(s.seed),
      guidRandom(s.seed ^ 0x6a09e667f3bcc909ull),
      systemGuids(s.systemGuids),
      maximumDeltaTime(s.maximumDeltaTime),
      fixedDeltaTime(s.fixedDeltaTime) {
  // Prefs() dereferences this without a check, so it must not stay null.
  if (!prefs) prefs = std::make_unique<MemoryPrefsStore>();
  log.SetEcho(s.echoLog, "[" + name + "] ");
  kept.scene = Scene{-1, "KeptAcrossLoads", -1};
  // Objects made before any scene load live in an untitled scene, as in an empty editor scene.
  active.scene = Scene{nextSceneHandle++, "Untitled", -1};
}

void WorldImpl::Error(std::string text) { log.Write(LogLevel::Error, std::move(text), frame); }
void WorldImpl::Info(std::string text) { log.Write(LogLevel::Info, std::move(text), frame); }

World::World(WorldSettings settings) : impl_(std::make_unique<WorldImpl>(*this, std::move(settings))) {}

World::~World() {
  // Hooks run during teardown and may call World::Current(), which aborts when no world is
  // entered.
  Scope scope(*this);
  auto& w = *impl_;
  // Objects go first, with their hooks, while the services they may call still exist.
  for (SceneRecord* rec : {&w.active, &w.kept}) {
    for (auto& root : rec->roots) w.MarkDestroy(*root);
  }
  w.FlushDestroys();
  w.active.roots.clear();
  w.kept.roots.clear();
  w.prototypes.clear();
  w.prototypeStrays.clear();
  // Pending calls and waits are let go while the services still exist; the services then go last
  // to first.
  w.invokeQueue = {};
  w.invokes.clear();
  w.nextFrameWaits.clear();
  w.physicsWaits.clear();
  w.untilWaits.clear();
  w.timedWaits = {};
  w.realTimedWaits = {};
  while (!services_.empty()) services_.pop_back();
  perWorld_.clear();
}

World& World::Current() {
  if (!tCurrent) {
    std::fprintf(stderr, "scramble: no current world; enter one with World::Scope first\n");
    std::abort();
  }
  return *tCurrent;
}
World* World::TryCurrent() { return tCurrent; }

// Scopes nest: leaving B inside A makes A current again, provided they end in reverse order.
World::Scope::Scope(World& world) : previous_(tCurrent) { tCurrent = &world; }
World::Scope::~Scope() { tCurrent = previous_; }

const std::string& World::name() const { return impl_->name; }
DevLog& World::log() { return impl_->log; }
PrefsStore& World::Prefs() { return *impl_->prefs; }
RandomSource& World::random() { return impl_->random; }
const Content& World::content() const { return impl_->content ? *impl_->content : EmptyContent(); }

double World::time() const { return impl_->inFixed ? impl_->fixedTime : impl_->time; }
float World::deltaTime() const { return impl_->inFixed ? impl_->fixedDeltaTime : impl_->deltaTime; }
double World::unscaledTime() const { return impl_->unscaledTime; }
float World::unscaledDeltaTime() const { return impl_->unscaledDeltaTime; }
double World::realtimeSinceStartup() const { return impl_->realTime; }
float World::fixedDeltaTime() const { return impl_->fixedDeltaTime; }
void World::SetFixedDeltaTime(float seconds) {
  // Zero or less is ignored: with a step of 0, fixedTime would never pass time and the loop in
  // Step would not end.
  if (seconds > 0) impl_->fixedDeltaTime = seconds;
}
float World::timeScale() const { return impl_->timeScale; }
void World::SetTimeScale(float scale) { impl_->timeScale = scale < 0 ? 0 : scale; }
int World::frameCount() const { return impl_->frame; }
bool World::inFixedStep() const { return impl_->inFixed; }
std::uint64_t World::hierarchyVersion() const { return impl_->hierarchyVersion; }

void World::OpenURL(std::string url) {
  impl_->Info("Open address: " + url);
  impl_->openedUrls.push_back(std::move(url));
}
const std::vector<std::string>& World::openedUrls() const { return impl_->openedUrls; }
bool World::quitRequested() const { return impl_->quit; }
bool World::presented() const { return impl_->presented; }
void World::SetPresented(bool presented) { impl_->presented = presented; }

void World::Quit() {
  Scope scope(*this);
  if (impl_->quit) return;
  impl_->quit = true;
  // Copied into Refs, since a handler may change `live`; empty slots and components gone by then
  // are skipped.
  std::vector<Ref<Component>> live(impl_->live.begin(), impl_->live.end());
  for (auto& c : live) {
    if (c) c->OnApplicationQuit();
  }
}

void World::BeforeFrame(float dt) {
  Scope scope(*this);
  const double realTime = impl_->realTime + std::max(dt, 0.0f);  // as Step will count it
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->BeforeFrame(realTime);
}

void World::Step(float dt) {
  Scope scope(*this);
  WorldImpl& w = *impl_;
  if (dt < 0) dt = 0;
  ++w.frame;
  w.unscaledDeltaTime = dt;
  w.unscaledTime += dt;
  w.realTime += dt;
  // The cap comes before the scale: dt 1.0 with a maximum of 0.1 and a scale of 0.5 gives 0.05,
  // while the unscaled and real clocks advance by 1.0.
  w.deltaTime = std::min(dt, w.maximumDeltaTime) * w.timeScale;
  w.time += w.deltaTime;

  for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->OnBeginFrame();

  // 1. Scene change requested in the previous frame.
  w.LoadPendingScene();

  // 2. What arrived between frames.
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->OnDeliver();
  w.FlushDestroys();

  // 3. Fixed steps.
  const double epsilon = 1e-7;
  // Catches up in whole steps and leaves the rest for later frames: with steps of 0.02 and time
  // 0.05 ahead, two run and 0.01 remains. The epsilon still counts a step as due when rounding
  // leaves time a hair short.
  while (w.fixedTime + w.fixedDeltaTime <= w.time + epsilon) {
    w.fixedTime += w.fixedDeltaTime;
    w.inFixed = true;
    w.FlushStarts();
    w.RunHook(WorldImpl::kFixedUpdateHook, [](Component& c) { c.FixedUpdate(); });
    w.FlushDestroys();
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->OnFixedStep(w.fixedDeltaTime);
    w.FlushDestroys();
    ++w.physicsStep;
    w.ResumePhysicsWaits();
    w.FlushDestroys();
    w.inFixed = false;
  }

  // 4. Start, then Update.
  w.FlushStarts();
  w.RunHook(WorldImpl::kUpdateHook, [](Component& c) { c.Update(); });
  w.FlushDestroys();

  // 5. Scheduled calls, then routines.
  w.RunDueInvokes();
  w.FlushDestroys();
  w.ResumeFrameWaits();
  w.FlushDestroys();

  // 6. LateUpdate, OnGUI, the services' late tick.
  w.RunHook(WorldImpl::kLateUpdateHook, [](Component& c) { c.LateUpdate(); });
  w.RunHook(WorldImpl::kOnGUIHook, [](Component& c) { c.OnGUI(); });
  w.FlushDestroys();
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->OnLateTick();
  w.FlushDestroys();

  // 7. End of frame.
  w.RunDelayedDestroys();
  w.FlushDestroys();
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i].second->OnEndOfFrame();
  w.FlushDestroys();
  // Compaction moves slots that RunHook addresses by index, so it waits until no pass is running.
  w.CompactLive();
}

}  // namespace scramble
