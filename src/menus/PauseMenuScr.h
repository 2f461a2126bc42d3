#pragma once
/// `PauseMenuScr`: the in-game menu. Its options sub-panel holds a look-sensitivity slider, a
/// master-volume slider, a graphics-quality drop-down (option i is quality level i), a shadows
/// toggle and a fog toggle; each change is applied to the engine at once and stored. Every
/// start of a scene that carries the menu applies the stored settings again, through the
/// widgets (so a stored value outside a widget's range comes back clamped), quality level
/// before shadows. The menu does not stop game time.
///
/// The exit button counts itself in "ScaredExit" and, 7 seconds later, takes the player out of
/// the room (so that its avatar does not stay behind on the other peers) and loads the scene at
/// build index 1, the lobby.

#include "platform/engine.h"

namespace scramble {

class Dropdown;
class Slider;
class Toggle;

class PauseMenuScr : public Component {
 public:
  static constexpr const char* kSensitivityKey = "SensX";
  static constexpr const char* kVolumeKey = "VolumenMaster";
  static constexpr const char* kQualityKey = "QualitySettingsS";
  static constexpr const char* kShadowsKey = "ShadowsS";
  static constexpr const char* kFogKey = "fogs";
  static constexpr const char* kExitCountKey = "ScaredExit";
  static constexpr const char* kShadowsOn = "Trye";
  static constexpr const char* kShadowsOff = "Frye";
  static constexpr const char* kFogOn = "FogTrue";
  static constexpr const char* kFogOff = "FogFalse";
  static constexpr float kDefaultSensitivity = 2;
  static constexpr float kDefaultVolume = 2;
  static constexpr int kDefaultQuality = 2;
  static constexpr float kExitDelay = 7;
  static constexpr int kExitSceneIndex = 1;

  // Editor values.
  Ref<Object> PanelOptions;
  Ref<Slider> audioslider;
  Ref<Slider> mousesenseslider;
  Ref<Dropdown> dropdownquality;
  Ref<Toggle> shadowstoggle;
  Ref<Toggle> fogtoggle;

  // Handlers bound to the widgets.
  void mousesenschanged();
  void AdjustVolume();
  void DropDownChange();
  void ShadowsChangedboolean();
  void FogChangedboolean();
  void OptionsF();
  void CloseOptionsF();
  void GameExitF();

  void Start() override;

 private:
  Routine ExitToMenuRoutine();
};

}  // namespace scramble
