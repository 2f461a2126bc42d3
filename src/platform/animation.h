#pragma once
/// `Animator`: an animation controller's named parameters on a model.
///
/// A controller declares its parameters (floats, bools and triggers), as an animation controller
/// asset would; content declares them when it builds the model. Game code and the movement
/// controller set and read them by name; the windowed client picks and blends the model's clips
/// from them. Setting or reading a parameter that is not declared with that type does nothing
/// (reads give 0 or false) and logs one warning per animator and name, so a misspelt name shows
/// up in the developer log without flooding it from a per-frame caller.
///
/// A trigger stays set from `SetTrigger` until `ResetTrigger`, as a trigger that no transition
/// has consumed yet; `TriggerCount` counts how often it was fired.

#include "platform/engine/Component.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scramble {

enum class AnimatorParameterType : std::uint8_t { Float, Bool, Trigger };

/// "float", "bool", "trigger".
std::string_view ParameterTypeName(AnimatorParameterType type);

class Animator : public Component {
 public:
  struct Parameter {
    std::string name;
    AnimatorParameterType type;
    float floatValue = 0;
    bool boolValue = false;  ///< bools, and whether a trigger is set
    int fired = 0;           ///< triggers: how often SetTrigger was called
  };

  // --- declarations (content) -----------------------------------------------------------
  /// Declares a parameter. Declaring a name again with the same type resets its default;
  /// with another type it is refused with an error log line.
  void AddFloat(std::string name, float defaultValue = 0);
  void AddBool(std::string name, bool defaultValue = false);
  void AddTrigger(std::string name);
  bool HasParameter(std::string_view name, AnimatorParameterType type) const;
  const std::vector<Parameter>& parameters() const { return parameters_; }

  // --- parameters (game code) -----------------------------------------------------------
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  /// Whether the trigger is set (fired and not reset since).
  bool GetTrigger(std::string_view name) const;
  /// How often the trigger was fired since the animator was made.
  int TriggerCount(std::string_view name) const;

  /// Playback speed of the model's clips, 1 = normal.
  float speed = 1;

 private:
  void Declare(std::string name, AnimatorParameterType type, float f, bool b);
  const Parameter* Find(std::string_view name, AnimatorParameterType type) const;
  Parameter* Find(std::string_view name, AnimatorParameterType type);
  void WarnMissing(std::string_view name, AnimatorParameterType type) const;

  std::vector<Parameter> parameters_;
  mutable std::vector<std::string> warned_;
};

}  // namespace scramble
