#pragma once
/// `AlertUI`: the lobby's status banner, and the switch between the three things the lobby
/// shows: its main controls, the banner, or the in-room panel.
///
/// One per lobby scene, on the banner object. Its direct children are the banner's parts; the
/// second child carries the message text. It publishes itself in `alert` when it is created, and
/// the static operations act on that banner (they log and do nothing when there is none).

#include "platform/engine.h"

#include <string>
#include <string_view>

namespace scramble {

class Shop;

class AlertUI : public Component {
 public:
  /// The banner of the current lobby scene.
  static inline PerWorld<Ref<AlertUI>> alert;

  // --- editor values -----------------------------------------------------------------------
  /// The in-room panel (carries `InRoomUI`).
  Ref<Object> inRoomUI;
  /// The lobby's main controls, hidden while the banner or the in-room panel shows.
  Ref<Object> toDisable;
  /// The lobby's skin shop, found when the banner is created.
  Ref<Shop> shop;

  /// How long an auto-hidden message stays, seconds.
  static constexpr float kAutoHideSeconds = 2.0f;

  // --- operations on the one banner ----------------------------------------------------------
  /// Shows the banner with `msg`. With `autoHide` the main controls come back after 2 s;
  /// otherwise the message stays until hidden, the shop shows the selected skin again and its
  /// model plays the waiting animation ("loading" on).
  static void AlertMsg(std::string_view msg, bool autoHide);
  /// Shows the in-room panel instead of the banner and the main controls.
  static void InRoomUI();
  /// Back to the main controls; the shop's model stops its waiting animation.
  static void Hide();

  /// `Hide()`, as the scheduled call "HideI".
  void HideI();
  /// `Hide()`, for a button.
  void Back();

  /// The text of the banner's second child ("" when there is none).
  std::string message() const;

  void Awake() override;
  void OnDestroy() override;
  const MethodTable* Methods() const override;

 private:
  void ShowMessage(std::string_view msg, bool autoHide);
  void ShowInRoomPanel();
  void HideAll();
  void SetBannerShown(bool shown);
  void SetShopLoading(bool loading);
  Shop* CurrentShop() const;
};

}  // namespace scramble
