/*
 * Switches the lobby between its controls, the banner and the in-room panel by toggling three
 * groups of objects. The static calls look up the published banner and forward to private methods,
 * each of which sets all three groups, so one call may follow another in any order. They share a
 * single timed hide, which showing a message or the in-room panel cancels first. Lasting messages
 * and hiding also drive the shop's animator.
 */
#include "match/AlertUI.h"

#include "menus/Shop.h"
#include "platform/animation.h"
#include "platform/app.h"
#include "platform/ui.h"

namespace scramble {

namespace {
AlertUI* Banner(std::string_view operation) {
  AlertUI* banner = AlertUI::alert.get().get();
  if (!banner) {
    Debug::LogError("AlertUI." + std::string(operation) +
                    ": there is no lobby banner in this scene; add an AlertUI to the banner object");
  }
  return banner;
}
}  // namespace

void AlertUI::Awake() {
  alert.set(Ref<AlertUI>(this));
  shop = FindObjectOfType<Shop>();
}

void AlertUI::OnDestroy() {
  // Another banner may have taken the slot since; clearing it then would cut that banner off from
  // the static calls.
  if (alert.get() == this) alert.set(nullptr);
}

void AlertUI::AlertMsg(std::string_view msg, bool autoHide) {
  if (AlertUI* banner = Banner("AlertMsg")) banner->ShowMessage(msg, autoHide);
}

void AlertUI::InRoomUI() {
  if (AlertUI* banner = Banner("InRoomUI")) banner->ShowInRoomPanel();
}

void AlertUI::Hide() {
  if (AlertUI* banner = Banner("Hide")) banner->HideAll();
}

void AlertUI::HideI() { HideAll(); }

void AlertUI::Back() { HideAll(); }

void AlertUI::ShowMessage(std::string_view msg, bool autoHide) {
  // A hide still pending from an earlier short message would otherwise take this one down
  // before its time ("Connection error." followed at once by "Connecting...").
  CancelInvoke("HideI");
  if (inRoomUI) inRoomUI->SetActive(false);
  SetBannerShown(true);
  if (toDisable) toDisable->SetActive(false);
  if (Object* textChild = object().GetChild(1)) {
    if (Text* text = textChild->GetComponent<Text>()) text->text = std::string(msg);
  }
  if (autoHide) {
    Invoke("HideI", kAutoHideSeconds);
  } else {
    // The selected skin is put back first, so the loading flag goes to the animator the shop
    // reports after that change.
    if (Shop* s = CurrentShop()) s->DisplayCurrent();
    SetShopLoading(true);
  }
}

void AlertUI::ShowInRoomPanel() {
  CancelInvoke("HideI");
  if (inRoomUI) inRoomUI->SetActive(true);
  SetBannerShown(false);
  if (toDisable) toDisable->SetActive(false);
}

void AlertUI::HideAll() {
  if (inRoomUI) inRoomUI->SetActive(false);
  SetBannerShown(false);
  if (toDisable) toDisable->SetActive(true);
  SetShopLoading(false);
}

void AlertUI::SetBannerShown(bool shown) {
  for (std::size_t i = 0; i < object().childCount(); ++i) object().GetChild(i)->SetActive(shown);
}

void AlertUI::SetShopLoading(bool loading) {
  Shop* s = CurrentShop();
  if (!s) return;
  if (Animator* animator = s->GetCurrentAnimator()) animator->SetBool("loading", loading);
}

Shop* AlertUI::CurrentShop() const {
  // The shop found in Awake wins; the published instance steps in when that reference is empty.
  if (Shop* s = shop.get()) return s;
  return Shop::instance.get().get();
}

std::string AlertUI::message() const {
  if (Object* textChild = object().GetChild(1)) {
    if (Text* text = textChild->GetComponent<Text>()) return text->text;
  }
  return "";
}

const MethodTable* AlertUI::Methods() const {
  // "HideI" is scheduled by name, so this string must match the ones given to Invoke and
  // CancelInvoke.
  static const MethodTable table = MethodTable::Of<AlertUI>()
                                       .Invokable("HideI", &AlertUI::HideI)
                                       .Invokable("Back", &AlertUI::Back);
  return &table;
}

}  // namespace scramble
