#pragma once
// `TouchInput`: one world's input state, as a world service. Samples its sources and on-screen
// buttons at the start of every frame (OnBeginFrame), keeps the previous sample for the
// went-down / went-up edges, and eases the axes for GetAxis.

#include "platform/engine.h"
#include "platform/touch.h"

#include <bitset>
#include <memory>
#include <string>
#include <vector>

namespace scramble {

class TouchInput final : public WorldService {
 public:
  explicit TouchInput(World& world);

  static TouchInput& Of(World& world) { return world.Service<TouchInput>(); }

  /// How fast GetAxis follows the raw value, units per second.
  static constexpr float kAxisSensitivity = 3.0f;

  float Axis(std::string_view name) const;
  float AxisRaw(std::string_view name) const { return sample_.axis(name); }
  bool Held(KeyCode key) const;
  bool Down(KeyCode key) const;
  bool Up(KeyCode key) const;

  void AddSource(std::shared_ptr<InputSource> source);
  void RemoveSource(const InputSource* source);
  ScriptedInput& Scripted();

  void AddButton(TouchButton& button);
  void RemoveButton(TouchButton& button);

  void OnBeginFrame() override;

 private:
  static std::size_t Index(KeyCode key);

  World& world_;
  std::vector<std::shared_ptr<InputSource>> sources_;
  std::shared_ptr<ScriptedInput> scripted_;
  std::vector<Ref<TouchButton>> buttons_;
  InputFrame sample_;
  std::bitset<kMaxKeyCodes> held_, previous_;
  std::vector<std::pair<std::string, float>> smoothed_;
};

}  // namespace scramble
