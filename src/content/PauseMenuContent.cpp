/*
 * Builds the pause button, the menu and the options panel, and ties each control to the component
 * that handles it. `PauseMenuOpener`, on the pause button, holds the menu panel and takes the
 * resume click, while `PauseMenuScr` takes the other menu buttons and the settings. Each settings
 * control is wired both ways: its change event calls the menu component, and the component gets
 * the control in a field. Both panels are put together in full before they are hidden.
 */
#include "content/PauseMenuContent.h"

#include "menus/EnableCursor.h"
#include "menus/PauseMenuOpener.h"
#include "menus/PauseMenuScr.h"
#include "menus/ResumePaused.h"
#include "platform/rendering.h"
#include "platform/touch.h"
#include "platform/ui.h"

namespace scramble::content {

namespace {

Object& Captioned(Object& parent, std::string name, std::string caption) {
  Object& o = Object::Create(std::move(name), &parent);
  o.AddComponent<Image>().color = Color{1, 1, 1, 1};
  Object& label = Object::Create("Text", &o);
  label.AddComponent<Text>(std::move(caption)).alignment = TextAnchor::MiddleCenter;
  return o;
}

// `T` is deduced from both the target and the method, so the two must name the same class: a
// method inherited from a base class would not compile here without a cast.
template <class T>
Button& MenuButton(Object& parent, std::string name, std::string caption, T& target, void (T::*method)()) {
  Button& button = Captioned(parent, std::move(name), std::move(caption)).AddComponent<Button>();
  button.onClick.AddListener(target, method);
  return button;
}

}  // namespace

PauseMenuScr& AddPauseMenu(Object& canvas) {
  Object& pause = Captioned(canvas, "PauseButton", "II");
  pause.AddComponent<TouchButton>().key = KeyCode::Escape;
  auto& opener = pause.AddComponent<PauseMenuOpener>();

  Object& menuPanel = Object::Create("PauseMenu", &canvas);
  menuPanel.AddComponent<Image>().color = Color{0, 0, 0, 0.7f};
  menuPanel.AddComponent<EnableCursor>();
  opener.menu = menuPanel;
  // The menu component sits on its own object, shown with the scene, so that the stored
  // settings are applied when the scene starts, not when the menu is first opened.
  Object& menuObject = Object::Create("PauseMenuScr", &canvas);
  auto& menu = menuObject.AddComponent<PauseMenuScr>();

  Object& title = Object::Create("Title", &menuPanel);
  title.AddComponent<Text>("PAUSED").alignment = TextAnchor::MiddleCenter;
  Button& resume = MenuButton(menuPanel, "ResumeButton", "RESUME", opener, &PauseMenuOpener::Resume);
  resume.object().AddComponent<ResumePaused>();
  MenuButton(menuPanel, "OptionsButton", "OPTIONS", menu, &PauseMenuScr::OptionsF);
  MenuButton(menuPanel, "ExitButton", "EXIT TO LOBBY", menu, &PauseMenuScr::GameExitF);

  Object& options = Object::Create("PanelOptions", &menuPanel);
  options.AddComponent<Image>().color = Color{0.1f, 0.1f, 0.1f, 0.9f};
  menu.PanelOptions = options;

  Slider& sensitivity = Object::Create("SensitivitySlider", &options).AddComponent<Slider>();
  // The range is set before the listener is added, here and for the volume, so a value moved by
  // setting the range does not reach the menu as if the player had changed it.
  sensitivity.SetRange(kSensitivityMin, kSensitivityMax);
  sensitivity.onValueChanged.AddListener(menu, &PauseMenuScr::mousesenschanged);
  menu.mousesenseslider = sensitivity;

  Slider& volume = Object::Create("VolumeSlider", &options).AddComponent<Slider>();
  volume.SetRange(0, 1);
  volume.onValueChanged.AddListener(menu, &PauseMenuScr::AdjustVolume);
  menu.audioslider = volume;

  Dropdown& quality = Object::Create("QualityDropdown", &options).AddComponent<Dropdown>();
  // The choices follow the engine's own list of levels and its order, so no captions need keeping
  // in step here.
  quality.SetOptions(QualitySettings::names());
  quality.onValueChanged.AddListener(menu, &PauseMenuScr::DropDownChange);
  menu.dropdownquality = quality;

  Toggle& shadows = Object::Create("ShadowsToggle", &options).AddComponent<Toggle>();
  shadows.onValueChanged.AddListener(menu, &PauseMenuScr::ShadowsChangedboolean);
  menu.shadowstoggle = shadows;

  Toggle& fog = Object::Create("FogToggle", &options).AddComponent<Toggle>();
  fog.onValueChanged.AddListener(menu, &PauseMenuScr::FogChangedboolean);
  menu.fogtoggle = fog;

  MenuButton(options, "CloseOptionsButton", "CLOSE", menu, &PauseMenuScr::CloseOptionsF);
  // The options panel is switched off by itself, apart from the menu around it, so that showing
  // the menu brings up its buttons without the options.
  options.SetActive(false);
  menuPanel.SetActive(false);
  return menu;
}

}  // namespace scramble::content
