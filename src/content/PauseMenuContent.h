#pragma once
/// The pause menu as the round scene carries it: an on-screen pause button bound to Escape
/// ("PauseButton"), the menu panel "PauseMenu" (hidden; "ResumeButton", "OptionsButton",
/// "ExitButton") and its options panel "PanelOptions" ("SensitivitySlider" 0.1 to 10,
/// "VolumeSlider" 0 to 1, "QualityDropdown" with the engine's quality levels, "ShadowsToggle",
/// "FogToggle", "PrivacyToggle" (personalised adverts: the consent answer as stored, changed
/// when flipped), "CloseOptionsButton"). Showing the menu releases the cursor.

#include "platform/engine.h"

namespace scramble {
class PauseMenuScr;
}

namespace scramble::content {

inline constexpr float kSensitivityMin = 0.1f;
inline constexpr float kSensitivityMax = 10;

/// The pause button and the menu as children of `canvas`.
PauseMenuScr& AddPauseMenu(Object& canvas);

}  // namespace scramble::content
