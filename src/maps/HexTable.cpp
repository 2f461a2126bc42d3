/*
 * Turns walkover reports into vanishing plates. A report by name is dropped until the local player
 * is ready, then parsed and passed to the index overload, which marks the plate so that repeated
 * reports do nothing. From there the plate is either destroyed after a delay or handled by a
 * coroutine that hides it, restores it and clears the mark.
 */
#include "maps/HexTable.h"

#include "avatar/PlayerInput.h"
#include "match/GameNetManager.h"
#include "platform/app.h"
#include "platform/room.h"

#include <algorithm>
#include <charconv>

namespace scramble {

namespace {
MeshRenderer* RendererOf(Collider* plate) {
  return plate ? plate->GetComponent<MeshRenderer>() : nullptr;
}
}  // namespace

void HexTable::Start() { loadedMap = true; }

bool HexTable::LocalPlayerReady() {
  if (const Value* elim = Room::GetPlayerProperty(Room::LocalPlayer(), "elim")) {
    if (elim->Get<bool>().value_or(false)) return true;
  }
  const GameNetManager* net = FindObjectOfType<GameNetManager>();
  const Object* avatar = net ? net->player.get() : nullptr;
  const PlayerInput* input = avatar ? avatar->GetComponent<PlayerInput>() : nullptr;
  return input && input->useInput;
}

void HexTable::Update() {
  // Readiness latches: once true it is not looked up again.
  if (!playerReady) playerReady = LocalPlayerReady();
}

void HexTable::OnWalkedOver(std::string_view name) {
  if (!loadedMap || !playerReady) return;
  int index = -1;
  const char* end = name.data() + name.size();
  const auto [ptr, ec] = std::from_chars(name.data(), end, index);
  // The whole name must be a number: "12" gives plate 12, while "12a" stops early and is ignored.
  if (name.empty() || ec != std::errc{} || ptr != end) return;
  OnWalkedOver(index);
}

bool HexTable::Marked(int index) const {
  // Before the first mark the list is empty, so each plate reads as unmarked.
  return static_cast<std::size_t>(index) < marked_.size() && marked_[static_cast<std::size_t>(index)];
}

void HexTable::SetMarked(int index, bool marked) {
  if (marked_.size() < hexs.size()) marked_.resize(hexs.size(), false);
  marked_[static_cast<std::size_t>(index)] = marked;
}

void HexTable::OnWalkedOver(int index) {
  if (index < 0 || index >= static_cast<int>(hexs.size())) return;
  // Every avatar copy reports every frame: the check is a flag per plate, kept with the list.
  if (Marked(index)) return;
  Collider* plate = hexs[index].get();
  if (!plate) return;  // already gone
  walkedOver.push_back(index);
  SetMarked(index, true);
  if (reusable) {
    StartCoroutine(Reuse(index));
    return;
  }
  if (MeshRenderer* look = RendererOf(plate)) look->SetMaterial(newMatOnWalkover);
  Destroy(&plate->object(), kVanishDelay);
}

Routine HexTable::Reuse(int index) {
  // The reference is resolved again after each wait, because the plate can be destroyed in
  // between.
  Ref<Collider> plate = hexs[index];
  if (MeshRenderer* look = RendererOf(plate.get())) look->SetMaterial(newMatOnWalkover);
  co_await Seconds(kVanishDelay);
  if (Collider* c = plate.get()) {
    c->SetEnabled(false);
    if (MeshRenderer* look = RendererOf(c)) look->SetEnabled(false);
  }
  co_await Seconds(reusableTimeCountdown);
  if (Collider* c = plate.get()) {
    if (MeshRenderer* look = RendererOf(c)) {
      look->SetEnabled(true);
      look->SetMaterial(defaultMat);
    }
    c->SetEnabled(true);
  }
  // The mark goes last, once the plate is solid again. With the default times, a plate stepped on
  // at 0 s disappears at 1 s and can be stepped on again from 4 s.
  std::erase(walkedOver, index);
  SetMarked(index, false);
}

bool HexTable::IsIntact(int index) const {
  if (index < 0 || index >= static_cast<int>(hexs.size())) return false;
  const Collider* plate = hexs[index].get();
  if (!plate || !plate->enabled() || plate->object().isDestroying()) return false;
  return !Marked(index);
}

}  // namespace scramble
