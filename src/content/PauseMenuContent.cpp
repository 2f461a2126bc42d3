/*
 * Builds the pause button, the menu panel and the options panel as one object tree and wires their
 * controls to three components. The opener on the pause button holds the panel and handles
 * resuming; the menu component, on an object of its own, handles options, exit and most settings;
 * the privacy toggle has a separate component. The menu component must exist before the controls,
 * because each control registers a listener on it and is then stored in one of its fields.
 */
#include "content/PauseMenuContent.h"

#include "content/UiKit.h"
#include "menus/EnableCursor.h"
#include "menus/PauseMenuOpener.h"
#include "menus/PauseMenuScr.h"
#include "menus/ResumePaused.h"
#include "monetisation/PrivacyOption.h"
#include "platform/rendering.h"
#include "platform/touch.h"
#include "platform/ui.h"

namespace scramble::content {

namespace {

Object& Captioned(Object& parent, std::string name, std::string caption) {
  Object& o = Object::Create(std::move(name), &parent);
  o.AddComponent<Image>().color = Color{0.96f, 0.96f, 0.98f, 1};
  Label(o, "Text", std::move(caption), 22).color = Color{0.1f, 0.1f, 0.15f, 1};
  return o;
}

// T is deduced from both the target and the method pointer, so the method has to be declared in
// the target's own class; one inherited from a base would not compile.
template <class T>
Button& MenuButton(Object& parent, std::string name, std::string caption, T& target, void (T::*method)()) {
  Button& button = Captioned(parent, std::move(name), std::move(caption)).AddComponent<Button>();
  button.onClick.AddListener(target, method);
  return button;
}

/// A setting's caption above its control.
void Caption(Object& parent, std::string name, std::string text) {
  Text& caption = Label(parent, std::move(name), std::move(text), 18);
  caption.alignment = TextAnchor::LowerLeft;
}

}  // namespace

PauseMenuScr& AddPauseMenu(Object& canvas) {
  // The pause button in the top-right corner.
  Object& pause = Captioned(canvas, "PauseButton", "II");
  pause.AddComponent<TouchButton>().key = KeyCode::Escape;
  // The offset runs from the parent's top-right corner to the button's own: on a 1280 x 720 canvas
  // it covers x 1192 to 1256 and y 16 to 64.
  Place(pause, kTopRight, {64, 48}, {-24, 16});
  // The opener sits on the button rather than on the panel, so hiding the panel leaves it active.
  auto& opener = pause.AddComponent<PauseMenuOpener>();

  Object& menuPanel = Object::Create("PauseMenu", &canvas);
  menuPanel.AddComponent<Image>().color = Color{0, 0, 0, 0.6f};
  menuPanel.AddComponent<EnableCursor>();
  opener.menu = menuPanel;
  // The menu component sits on its own object, shown with the scene, so that the stored
  // settings are applied when the scene starts, not when the menu is first opened.
  Object& menuObject = Object::Create("PauseMenuScr", &canvas);
  auto& menu = menuObject.AddComponent<PauseMenuScr>();

  Object& card = ModalCard(menuPanel, {420, 330});
  Label(card, "Title", "PAUSED", 34);
  Button& resume = MenuButton(card, "ResumeButton", "RESUME", opener, &PauseMenuOpener::Resume);
  resume.object().AddComponent<ResumePaused>();
  MenuButton(card, "OptionsButton", "OPTIONS", menu, &PauseMenuScr::OptionsF);
  MenuButton(card, "ExitButton", "EXIT TO LOBBY", menu, &PauseMenuScr::GameExitF);

  // The options: a card of their own over the menu, every setting with its caption.
  Object& options = Object::Create("PanelOptions", &menuPanel);
  // Added before ModalCard, which gives a panel its own 0.6 dim only when it has no Image yet, so
  // 0.5 stands here.
  options.AddComponent<Image>().color = Color{0, 0, 0, 0.5f};
  menu.PanelOptions = options;
  Object& settings = ModalCard(options, {520, 580}, "OptionsCard");
  // Eleven children leave ten gaps: 60 pixels in all at 6 each, where ModalCard's 12 would take
  // 120.
  LayoutOf(settings).spacing = 6;
  Label(settings, "OptionsTitle", "OPTIONS", 30);

  Caption(settings, "SensitivityCaption", "MOUSE SENSITIVITY");
  Slider& sensitivity = Object::Create("SensitivitySlider", &settings).AddComponent<Slider>();
  // The range is set before the listener is attached, so setting it cannot call the menu's
  // handler.
  sensitivity.SetRange(kSensitivityMin, kSensitivityMax);
  sensitivity.onValueChanged.AddListener(menu, &PauseMenuScr::mousesenschanged);
  menu.mousesenseslider = sensitivity;

  Caption(settings, "VolumeCaption", "VOLUME");
  Slider& volume = Object::Create("VolumeSlider", &settings).AddComponent<Slider>();
  volume.SetRange(0, 1);
  volume.onValueChanged.AddListener(menu, &PauseMenuScr::AdjustVolume);
  menu.audioslider = volume;

  Caption(settings, "QualityCaption", "GRAPHICS QUALITY");
  Dropdown& quality = Object::Create("QualityDropdown", &settings).AddComponent<Dropdown>();
  quality.SetOptions(QualitySettings::names());
  quality.onValueChanged.AddListener(menu, &PauseMenuScr::DropDownChange);
  menu.dropdownquality = quality;

  Object& shadowsObject = Object::Create("ShadowsToggle", &settings);
  Toggle& shadows = shadowsObject.AddComponent<Toggle>();
  Label(shadowsObject, "Text", "SHADOWS", 20).alignment = TextAnchor::MiddleLeft;
  shadows.onValueChanged.AddListener(menu, &PauseMenuScr::ShadowsChangedboolean);
  menu.shadowstoggle = shadows;

  Object& fogObject = Object::Create("FogToggle", &settings);
  Toggle& fog = fogObject.AddComponent<Toggle>();
  Label(fogObject, "Text", "FOG", 20).alignment = TextAnchor::MiddleLeft;
  fog.onValueChanged.AddListener(menu, &PauseMenuScr::FogChangedboolean);
  menu.fogtoggle = fog;

  // The answer to the first start's advert question, shown as stored and changed at once.
  Object& privacyObject = Object::Create("PrivacyToggle", &settings);
  Toggle& privacy = privacyObject.AddComponent<Toggle>();
  Label(privacyObject, "Text", "PERSONALISED ADVERTS", 20).alignment = TextAnchor::MiddleLeft;
  // Unlike the other settings this one has no listener on the menu; PrivacyOption gets the toggle
  // instead.
  privacyObject.AddComponent<PrivacyOption>().toggle = privacy;

  MenuButton(settings, "CloseOptionsButton", "CLOSE", menu, &PauseMenuScr::CloseOptionsF);
  // Hidden by its own flag as well as through its parent, so activating the menu panel alone does
  // not bring up the options.
  options.SetActive(false);
  menuPanel.SetActive(false);
  return menu;
}

}  // namespace scramble::content
