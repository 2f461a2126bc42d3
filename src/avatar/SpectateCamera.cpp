/*
 * Follows one avatar at a time from the round's shared list. Start looks up the labels and the
 * fallback pose; Update then passes a series of gates each frame (rules found, no parent, list not
 * empty, wait over) before it moves the camera.
 */
#include "avatar/SpectateCamera.h"

#include "match/GameModeHandler.h"
#include "platform/app.h"
#include "platform/ui.h"

namespace scramble {

namespace {
constexpr const char* kLabelName = "SpectatorUIText";
constexpr const char* kButtonGroupName = "SpecBtns";
}  // namespace

// Returns a reference, so an erase in Update changes the round's own list. Without rules the
// private list is emptied first, so nothing a caller left in it survives.
std::vector<Ref<Object>>& SpectateCamera::players() {
  if (GameModeHandler* rules = gmh.get()) return rules->playersGO;
  none_.clear();
  return none_;
}

void SpectateCamera::SetText(const std::string& text) {
  // The text names a player: what a player typed into a nickname shows as typed.
  if (Text* label = spectatorUI.get()) {
    label->richText = false;
    label->text = text;
  }
}

void SpectateCamera::Start() {
  if (Object* label = Object::Find(kLabelName)) spectatorUI = label->GetComponent<Text>();
  if (Object* buttons = Object::Find(kButtonGroupName); buttons && buttons->childCount() > 0) {
    spectatorBtns = buttons->GetChild(0);
  }
  defPos = object().position();
  defRot = object().rotation();
  if (Object* buttons = spectatorBtns.get()) buttons->SetActive(false);
  SetText("");
  // A camera without a parent was made for a player who was already out when the round began:
  // there is no detached rig to wait for.
  if (!object().parent()) timeToLoadUI = 0;
}

void SpectateCamera::Update() {
  if (!gmh) {
    gmh = FindObjectOfType<GameModeHandler>();
    if (!gmh) return;
    SetText("");
  }
  std::vector<Ref<Object>>& watched = players();
  Object& self = object();
  if (self.parent() || watched.empty()) {
    SetText("");
    return;
  }
  const float dt = Time::deltaTime();
  if (timeToLoadUI > 0) {
    if (self.position().y < kLowestWaitHeight) self.SetPositionAndRotation(defPos, defRot);
    timeToLoadUI -= dt;
    return;
  }
  if (Object* buttons = spectatorBtns.get()) buttons->SetActive(true);
  // OnSpectateNext only counts up; the wrap happens here. With three avatars, index 2 becomes 3
  // and then 0. It also catches an index left past the end by a shrunken list.
  if (current < 0 || current >= static_cast<int>(watched.size())) current = 0;
  Object* target = watched[current].get();
  if (!target || target->isDestroying() || !target->activeInHierarchy()) {
    // The next avatar moves into this index, so `current` stays and the following frame checks
    // that one.
    watched.erase(watched.begin() + current);
    return;
  }
  SetText("SPECTATING: " + target->name());
  self.SetPosition(Lerp(self.position(), target->position() + Vector3(0, kViewHeight, 0),
                        dt * kFollowRate));
}

void SpectateCamera::OnSpectateNext() { ++current; }

const MethodTable* SpectateCamera::Methods() const {
  static const MethodTable table =
      MethodTable::Of<SpectateCamera>().Invokable("OnSpectateNext", &SpectateCamera::OnSpectateNext);
  return &table;
}

}  // namespace scramble
