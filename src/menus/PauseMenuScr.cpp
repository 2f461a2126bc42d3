/*
 * Loads the stored settings into the widgets at start, then runs the same handlers that the
 * widgets call, so a setting is applied and stored along one path. The settings handlers read the
 * widget, not the preferences, and write its value back. A setting whose widget is missing is
 * therefore neither applied nor stored. Leaving the game is separate: a coroutine counts the exit,
 * waits, then changes scene.
 */
#include "menus/PauseMenuScr.h"

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/prefs.h"
#include "platform/rendering.h"
#include "platform/room.h"
#include "platform/ui.h"

namespace scramble {

void PauseMenuScr::Start() {
  const float sensitivity = PlayerPrefs::GetFloat(kSensitivityKey, kDefaultSensitivity);
  const float volume = PlayerPrefs::GetFloat(kVolumeKey, kDefaultVolume);
  const int quality = PlayerPrefs::HasKey(kQualityKey) ? PlayerPrefs::GetInt(kQualityKey) : kDefaultQuality;
  const std::string shadows = PlayerPrefs::GetString(kShadowsKey, kShadowsOff);
  const std::string fog = PlayerPrefs::GetString(kFogKey, kFogOff);

  // The silent setter does not fire the change handler, so the handler is called by hand below; it
  // stores what the slider now holds.
  if (Slider* slider = mousesenseslider.get()) slider->SetValueWithoutNotify(sensitivity);
  mousesenschanged();
  // The quality level first: the shadow choice below overrides the level's own shadows.
  if (Dropdown* dropdown = dropdownquality.get()) dropdown->SetValueWithoutNotify(quality);
  DropDownChange();
  if (Slider* slider = audioslider.get()) slider->SetValueWithoutNotify(volume);
  AdjustVolume();
  // Any other stored text leaves the toggle and the engine's shadows as they are. With nothing
  // stored, the default "Frye" passes this test and shadows are switched off.
  if (shadows == kShadowsOn || shadows == kShadowsOff) {
    if (Toggle* toggle = shadowstoggle.get()) toggle->SetIsOnWithoutNotify(shadows == kShadowsOn);
    ShadowsChangedboolean();
  }
  if (fog == kFogOn || fog == kFogOff) {
    if (Toggle* toggle = fogtoggle.get()) toggle->SetIsOnWithoutNotify(fog == kFogOn);
    FogChangedboolean();
  }
}

void PauseMenuScr::mousesenschanged() {
  if (Slider* slider = mousesenseslider.get()) PlayerPrefs::SetFloat(kSensitivityKey, slider->value());
}

void PauseMenuScr::AdjustVolume() {
  Slider* slider = audioslider.get();
  if (!slider) return;
  AudioListener::SetVolume(slider->value());
  PlayerPrefs::SetFloat(kVolumeKey, slider->value());
}

void PauseMenuScr::DropDownChange() {
  Dropdown* dropdown = dropdownquality.get();
  if (!dropdown) return;
  QualitySettings::SetQualityLevel(dropdown->value(), true);
  PlayerPrefs::SetInt(kQualityKey, dropdown->value());
}

void PauseMenuScr::ShadowsChangedboolean() {
  Toggle* toggle = shadowstoggle.get();
  if (!toggle) return;
  if (toggle->isOn()) {
    QualitySettings::SetShadows(ShadowQuality::All);
    QualitySettings::SetShadowCascades(1);
    QualitySettings::SetShadowDistance(15);
    QualitySettings::SetShadowNearPlaneOffset(2);
    QualitySettings::SetShadowCascade2Split(1.0f / 3.0f);
    // Of a shadow distance of 15 these fractions mark 1, 3 and 7, so each band is twice as long as
    // the one before: 1, 2, 4 and 8.
    QualitySettings::SetShadowCascade4Split({1.0f / 15, 3.0f / 15, 7.0f / 15});
    PlayerPrefs::SetString(kShadowsKey, kShadowsOn);
  } else {
    QualitySettings::SetShadows(ShadowQuality::Disable);
    QualitySettings::SetShadowProjection(ShadowProjection::CloseFit);
    QualitySettings::SetShadowCascades(0);
    QualitySettings::SetShadowDistance(0);
    QualitySettings::SetShadowNearPlaneOffset(0);
    QualitySettings::SetShadowCascade2Split(0);
    QualitySettings::SetShadowCascade4Split({0, 0, 0});
    PlayerPrefs::SetString(kShadowsKey, kShadowsOff);
  }
}

void PauseMenuScr::FogChangedboolean() {
  Toggle* toggle = fogtoggle.get();
  if (!toggle) return;
  RenderSettings::SetFog(toggle->isOn());
  PlayerPrefs::SetString(kFogKey, toggle->isOn() ? kFogOn : kFogOff);
}

void PauseMenuScr::OptionsF() {
  if (Object* panel = PanelOptions.get()) panel->SetActive(true);
}

void PauseMenuScr::CloseOptionsF() {
  if (Object* panel = PanelOptions.get()) panel->SetActive(false);
}

void PauseMenuScr::GameExitF() {
  StartCoroutine(ExitToMenuRoutine());
  // The exit delay counts game time, so a scale of 1 makes it last 7 real seconds.
  Time::SetTimeScale(1);
}

Routine PauseMenuScr::ExitToMenuRoutine() {
  // A missing key gives 1, and a stored 4 becomes 5. The count is written before the wait, so an
  // exit cut short is still counted.
  const int count = PlayerPrefs::HasKey(kExitCountKey) ? PlayerPrefs::GetInt(kExitCountKey) + 1 : 1;
  PlayerPrefs::DeleteKey(kExitCountKey);
  PlayerPrefs::SetInt(kExitCountKey, count);
  co_await Seconds(kExitDelay);
  // Out of the room before the lobby loads: staying in it would leave this player's avatar
  // standing on every other peer.
  if (Room::InRoom()) Room::LeaveRoom();
  Application::LoadLevel(kExitSceneIndex);
}

}  // namespace scramble
