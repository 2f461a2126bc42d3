#include "menus/Shop.h"

#include "platform/ads.h"
#include "platform/animation.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/rendering.h"
#include "platform/ui.h"

#include <climits>

namespace scramble {

std::string Shop::UnlockKey(int skinId) { return "SkinUnlocked" + std::to_string(skinId); }

bool Shop::IsUnlocked(int skinId) { return PlayerPrefs::GetInt(UnlockKey(skinId)) != 0; }

void Shop::Awake() {
  instance.set(Ref<Shop>(this));
  if (Object* label = Object::Find("skin name")) skinNameUI = label->GetComponent<Text>();

  if (skins.empty()) {
    Debug::LogError("Shop: no skins are set; add one preview object per skin id to `skins`");
  } else {
    if (!PlayerPrefs::HasKey(kCurrentSkinKey)) {
      // The free starting skin of a new player.
      const int id = Random::Range(0, skinCount());
      PlayerPrefs::SetInt(kCurrentSkinKey, id);
      PlayerPrefs::SetInt(UnlockKey(id), 1);
    }
    currentId = SelectedSkin();
    Preview(currentId, true);
    ShowName();
  }

  AdvertService::Instance().Initialize();
}

void Shop::OnDestroy() {
  if (instance.get() == this) instance.set(nullptr);
}

int Shop::SelectedSkin() {
  const int stored = PlayerPrefs::GetInt(kCurrentSkinKey, INT_MIN);
  if (stored >= 0 && stored < skinCount()) return stored;

  // Only this shop writes the key, always with an id of its list; anything else is a damaged or
  // foreign store. Fall back to a skin the player owns, or grant a starting skin if none.
  int repaired = -1;
  for (int id = 0; id < skinCount() && repaired < 0; ++id) {
    if (IsUnlocked(id)) repaired = id;
  }
  if (repaired < 0) {
    repaired = Random::Range(0, skinCount());
    PlayerPrefs::SetInt(UnlockKey(repaired), 1);
  }
  Debug::LogError("Shop: the stored \"CurrentSkin\" is not a skin id from 0 to " +
                  std::to_string(skinCount() - 1) + "; selecting skin " +
                  std::to_string(repaired) + " instead");
  PlayerPrefs::SetInt(kCurrentSkinKey, repaired);
  return repaired;
}

void Shop::Preview(int id, bool show) {
  if (id < 0 || id >= skinCount()) return;
  if (Object* model = skins[static_cast<std::size_t>(id)].get()) model->SetActive(show);
}

void Shop::ShowName() {
  if (currentId < 0 || currentId >= skinCount()) return;
  Object* model = skins[static_cast<std::size_t>(currentId)].get();
  if (skinNameUI && model) skinNameUI->text = model->name();
}

void Shop::Next() {
  if (skins.empty()) return;
  Preview(currentId, false);
  currentId = (currentId + 1) % skinCount();
  Preview(currentId, true);
  ShowName();
  CheckWatchAd();
}

void Shop::Before() {
  if (skins.empty()) return;
  Preview(currentId, false);
  currentId = (currentId - 1 + skinCount()) % skinCount();
  Preview(currentId, true);
  ShowName();
  CheckWatchAd();
}

void Shop::CheckWatchAd() {
  if (watchAdShop) watchAdShop->SetActive(false);
  if (IsUnlocked(currentId)) {
    PlayerPrefs::SetInt(kCurrentSkinKey, currentId);
  } else if (watchAdShop) {
    watchAdShop->SetActive(true);
  }
}

void Shop::DisplayCurrent() {
  if (skins.empty()) return;
  const int selected = SelectedSkin();
  if (currentId == selected) return;
  Preview(currentId, false);
  currentId = selected;
  Preview(currentId, true);
  // The label and the advert button still described the skin browsed away from: left so, the
  // lobby would name a skin that is not shown and offer a video for the owned one.
  ShowName();
  if (watchAdShop) watchAdShop->SetActive(false);
}

Animator* Shop::GetCurrentAnimator() const {
  if (currentId < 0 || currentId >= skinCount()) return nullptr;
  Object* model = skins[static_cast<std::size_t>(currentId)].get();
  return model ? model->GetComponentInChildren<Animator>(true) : nullptr;
}

const MethodTable* Shop::Methods() const {
  static const MethodTable table = MethodTable::Of<Shop>()
                                       .Invokable("Next", &Shop::Next)
                                       .Invokable("Before", &Shop::Before)
                                       .Invokable("CheckWatchAd", &Shop::CheckWatchAd)
                                       .Invokable("DisplayCurrent", &Shop::DisplayCurrent);
  return &table;
}

}  // namespace scramble
