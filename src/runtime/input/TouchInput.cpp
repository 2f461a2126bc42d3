/*
 * Turns polled sources and on-screen buttons into key states and eased axes that stay fixed until
 * the next sample. OnBeginFrame gathers the input into sample_, copies held_ to previous_,
 * computes the new held_ and then eases smoothed_; the queries only read these results. Down and
 * Up compare the two key sets, so sampling must run once per frame for an edge to last exactly one
 * frame.
 */
#include "runtime/input/TouchInput.h"

#include <algorithm>
#include <cmath>

namespace scramble {

TouchInput::TouchInput(World& world) : world_(world) {}

// Returns 0 for codes outside 1 to kMaxKeyCodes - 1, and the callers treat 0 as no key.
std::size_t TouchInput::Index(KeyCode key) {
  int i = static_cast<int>(key);
  return i > 0 && i < kMaxKeyCodes ? static_cast<std::size_t>(i) : 0;
}

bool TouchInput::Held(KeyCode key) const {
  std::size_t i = Index(key);
  return i && held_[i];
}
bool TouchInput::Down(KeyCode key) const {
  std::size_t i = Index(key);
  return i && held_[i] && !previous_[i];
}
bool TouchInput::Up(KeyCode key) const {
  std::size_t i = Index(key);
  return i && !held_[i] && previous_[i];
}

float TouchInput::Axis(std::string_view name) const {
  for (auto& [n, v] : smoothed_) {
    if (n == name) return v;
  }
  return 0;
}

void TouchInput::AddSource(std::shared_ptr<InputSource> source) {
  if (!source) return;
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(std::move(source));
}

void TouchInput::RemoveSource(const InputSource* source) {
  sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                [&](const std::shared_ptr<InputSource>& s) { return s.get() == source; }),
                 sources_.end());
  // Without this, Scripted() would keep returning a source that is no longer polled.
  if (scripted_.get() == source) scripted_.reset();
}

ScriptedInput& TouchInput::Scripted() {
  if (!scripted_) {
    scripted_ = std::make_shared<ScriptedInput>();
    sources_.push_back(scripted_);
  }
  return *scripted_;
}

void TouchInput::AddButton(TouchButton& button) {
  for (auto& b : buttons_) {
    if (b.get() == &button) return;
  }
  buttons_.emplace_back(&button);
}

void TouchInput::RemoveButton(TouchButton& button) {
  buttons_.erase(std::remove_if(buttons_.begin(), buttons_.end(),
                                [&](const Ref<TouchButton>& b) { return !b || b.get() == &button; }),
                 buttons_.end());
}

void TouchInput::OnBeginFrame() {
  sample_.Clear();
  // Polling may run source code that adds or removes sources: poll a copy.
  std::vector<std::shared_ptr<InputSource>> sources = sources_;
  for (auto& s : sources) s->Poll(sample_);
  for (auto& ref : buttons_) {
    TouchButton* b = ref.get();
    if (!b || b->key == KeyCode::None) continue;
    if (b->pressed_) {
      sample_.Hold(b->key);
    } else if (b->pressedSinceSample_) {
      // Pressed and let go between two samples; the tap keeps so short a touch from being lost.
      sample_.Tap(b->key);
    }
    b->pressedSinceSample_ = false;
  }

  previous_ = held_;
  // A tap reads as held for one frame, unless the key was held already (then it is only a
  // bounce of a held key and must not invent a second press).
  held_ = sample_.heldKeys() | (sample_.tappedKeys() & ~previous_);

  // At 0.02 seconds a frame the step is 0.06, so an axis held at 1 gets there from 0 in 17 frames.
  float step = kAxisSensitivity * world_.unscaledDeltaTime();
  for (auto& [name, raw] : sample_.axes()) {
    bool known = false;
    for (auto& [n, v] : smoothed_) {
      if (n == name) known = true;
    }
    if (!known) smoothed_.emplace_back(name, 0.0f);
  }
  for (auto& [name, value] : smoothed_) {
    // An axis no source reports any more reads 0 here and eases back to rest.
    float raw = sample_.axis(name);
    if ((raw > 0 && value < 0) || (raw < 0 && value > 0)) value = 0;  // reversing snaps through 0
    value = MoveTowards(value, raw, step);
  }
}

}  // namespace scramble
