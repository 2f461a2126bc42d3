#pragma once
// A world made current for the test body, and a component that records its hooks by name.

#include "platform/app.h"
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace scramble::testing {

using Journal = std::vector<std::string>;


class EngineTest : public ::testing::Test {
 protected:
  Journal journal;  // declared first: outlives the world, whose objects write to it
  explicit EngineTest(WorldSettings settings = {}) : world(std::move(settings)), scope(world) {}
  /// For settings whose content writes to the journal.
  explicit EngineTest(WorldSettings (*make)(Journal&)) : world(make(journal)), scope(world) {}
  /// Steps `frames` frames of `dt` seconds.
  void Run(int frames, float dt = 0.02f) {
    for (int i = 0; i < frames; ++i) world.Step(dt);
  }
  /// The journal since the last call.
  Journal Take() { return std::exchange(journal, {}); }

  World world;
  World::Scope scope;
};

/// Writes "<label>.<Hook>" to a journal for every hook the engine calls.
class Recorder : public Component {
 public:
  Recorder(Journal& journal, std::string label) : journal_(&journal), label_(std::move(label)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override {
    Note("FixedUpdate");
    if (onFixedUpdate) onFixedUpdate();
  }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnGUI() override { Note("OnGUI"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

  void Note(const std::string& what) { journal_->push_back(label_ + "." + what); }

  std::function<void()> onUpdate;
  std::function<void()> onFixedUpdate;

 private:
  Journal* journal_;
  std::string label_;
};

}  // namespace scramble::testing
