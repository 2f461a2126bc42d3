#pragma once
/// `Shop`: the lobby's skin shop. It previews one skin model at a time on a stand; arrow
/// buttons browse through every skin. Browsing onto an unlocked skin selects it; browsing onto a
/// locked one shows the button that offers a rewarded video instead.
///
/// The skin id is the index into `skins`, the one skin order that the avatar and the results
/// scene share. Stored state (survives launches):
///   "CurrentSkin"           int, the selected skin id (absent before the first launch)
///   "SkinUnlocked" + id     int, 1 = that skin is unlocked
/// A new player gets one skin, drawn at random, unlocked and selected.
///
/// One per lobby scene; it publishes itself in `instance` when it is created. The advert reward
/// handler unlocks `instance`'s previewed skin, calls `CheckWatchAd()` and plays `confetti1`.

#include "platform/engine.h"

#include <string>
#include <vector>

namespace scramble {

class Animator;
class ParticleSystem;
class Text;

class Shop : public Component {
 public:
  /// The shop of the current lobby scene.
  static inline PerWorld<Ref<Shop>> instance;

  // --- editor values -----------------------------------------------------------------------
  /// One preview model per skin id, in id order; a skin's display name is its object's name.
  /// Only the previewed one is shown; the others are placed hidden.
  std::vector<Ref<Object>> skins;
  /// The button that offers a rewarded video to unlock the previewed skin.
  Ref<Object> watchAdShop;
  /// Played when a skin is unlocked.
  Ref<ParticleSystem> confetti1;

  // --- state ---------------------------------------------------------------------------------
  /// The label of the object named "skin name": the previewed skin's name.
  Ref<Text> skinNameUI;
  /// Id of the previewed skin.
  int currentId = 0;

  /// Preference keys.
  static constexpr const char* kCurrentSkinKey = "CurrentSkin";
  /// "SkinUnlocked3" for skin 3.
  static std::string UnlockKey(int skinId);
  static bool IsUnlocked(int skinId);

  /// Arrow buttons: preview the next skin (wrapping to 0) or the one before (wrapping to the last).
  void Next();
  void Before();
  /// Selects the previewed skin if it is unlocked; otherwise shows the advert button and keeps
  /// the last selected skin.
  void CheckWatchAd();
  /// Puts the preview back on the selected skin, with its name and without the advert button.
  void DisplayCurrent();
  /// The animation controller of the previewed skin's model, or nullptr.
  Animator* GetCurrentAnimator() const;

  void Awake() override;
  void OnDestroy() override;
  const MethodTable* Methods() const override;

 private:
  /// The stored selection, checked against the skin list; repaired (logged) when it is not.
  int SelectedSkin();
  void Preview(int id, bool show);
  void ShowName();
  int skinCount() const { return static_cast<int>(skins.size()); }
};

}  // namespace scramble
