/*
 * A reported plate name becomes an index, passes the readiness gate and goes out through the
 * relay, which comes back into ApplyStep to mark the plate and start its vanishing. steps_ counts
 * applied cycles, while marked_ and walkedOver hold the same set and must change together, as they
 * do in ApplyStep and Restore. The per-plate vectors grow on first write, so an entry beyond their
 * end reads as zero or unmarked.
 */
#include "maps/HexTable.h"

#include "avatar/PlayerInput.h"
#include "maps/FloorStepRelay.h"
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
  // Elimination is tested first because such a player may have no avatar with its input on. A
  // property that is not a bool counts as false.
  if (const Value* elim = Room::GetPlayerProperty(Room::LocalPlayer(), "elim")) {
    if (elim->Get<bool>().value_or(false)) return true;
  }
  const GameNetManager* net = FindObjectOfType<GameNetManager>();
  const Object* avatar = net ? net->player.get() : nullptr;
  const PlayerInput* input = avatar ? avatar->GetComponent<PlayerInput>() : nullptr;
  return input && input->useInput;
}

void HexTable::Update() {
  // Latches: switching the input off later does not stop the reports.
  if (!playerReady) playerReady = LocalPlayerReady();
}

void HexTable::OnWalkedOver(std::string_view name, const FloorStep& step) {
  if (!step.owned || !loadedMap || !playerReady) return;
  int index = -1;
  const char* end = name.data() + name.size();
  const auto [ptr, ec] = std::from_chars(name.data(), end, index);
  // Requiring the parse to reach the end refuses a name such as "12a"; "-1" parses, and the index
  // overload drops it.
  if (name.empty() || ec != std::errc{} || ptr != end) return;
  OnWalkedOver(index, step.avatar);
}

bool HexTable::Marked(int index) const {
  return static_cast<std::size_t>(index) < marked_.size() && marked_[static_cast<std::size_t>(index)];
}

// The caller must have checked index against hexs, since only the vector's size is adjusted here.
void HexTable::SetMarked(int index, bool marked) {
  if (marked_.size() < hexs.size()) marked_.resize(hexs.size(), false);
  marked_[static_cast<std::size_t>(index)] = marked;
}

int HexTable::StepsOn(int index) const {
  return static_cast<std::size_t>(index) < steps_.size() ? steps_[static_cast<std::size_t>(index)] : 0;
}

void HexTable::OnWalkedOver(int index, Object* avatar) {
  if (index < 0 || index >= static_cast<int>(hexs.size())) return;
  // The owner's copy reports every frame it stands there: the check is a flag per plate.
  if (Marked(index) || !hexs[index].get()) return;
  if (avatar) {
    FloorStepRelay::Send(*avatar, FloorStepRelay::Kind::HexPlate, index, StepsOn(index));
  } else {
    ApplyStep(index, StepsOn(index));
  }
}

void HexTable::ApplyStep(int index, int cycle) {
  if (index < 0 || index >= static_cast<int>(hexs.size())) return;
  Collider* plate = hexs[index].get();
  if (!plate) return;  // already gone
  // A cycle applied already: the same step heard again, or two steppers on one cycle.
  if (cycle < StepsOn(index)) return;
  if (steps_.size() < hexs.size()) steps_.resize(hexs.size(), 0);
  if (Marked(index)) {
    // The stepper saw the plate back from a cycle still running here: that cycle ends now.
    if (!reusable) return;
    // Also takes the index out of walkedOver, so the push_back below cannot list it twice.
    Restore(index);
  }
  // Set from the relayed cycle, not incremented, so a peer that is behind catches up: a count of 1
  // and an incoming cycle 3 give 4. It must be stored before Reuse starts, which compares its
  // generation with it.
  steps_[static_cast<std::size_t>(index)] = cycle + 1;
  walkedOver.push_back(index);
  SetMarked(index, true);
  if (reusable) {
    StartCoroutine(Reuse(index, cycle + 1));
    return;
  }
  if (MeshRenderer* look = RendererOf(plate)) look->SetMaterial(newMatOnWalkover);
  // The mark is not cleared on this path, so further steps are ignored during the delay.
  Destroy(&plate->object(), kVanishDelay);
}

void HexTable::Restore(int index) {
  if (Collider* c = hexs[index].get()) {
    if (MeshRenderer* look = RendererOf(c)) {
      look->SetEnabled(true);
      look->SetMaterial(defaultMat);
    }
    c->SetEnabled(true);
  }
  std::erase(walkedOver, index);
  SetMarked(index, false);
}

Routine HexTable::Reuse(int index, int generation) {
  // Held as a Ref and resolved again after each wait, as the plate may be gone by then.
  Ref<Collider> plate = hexs[index];
  // A later cycle of the same plate supersedes this one.
  auto current = [&] { return StepsOn(index) == generation; };
  if (MeshRenderer* look = RendererOf(plate.get())) look->SetMaterial(newMatOnWalkover);
  co_await Seconds(kVanishDelay);
  // A step of cycle 0 runs as generation 1. If cycle 1 is applied during a wait, the count becomes
  // 2 and this routine ends without hiding or restoring the plate.
  if (!current()) co_return;
  if (Collider* c = plate.get()) {
    c->SetEnabled(false);
    if (MeshRenderer* look = RendererOf(c)) look->SetEnabled(false);
  }
  co_await Seconds(reusableTimeCountdown);
  if (!current()) co_return;
  Restore(index);
}

bool HexTable::IsIntact(int index) const {
  if (index < 0 || index >= static_cast<int>(hexs.size())) return false;
  const Collider* plate = hexs[index].get();
  if (!plate || !plate->enabled() || plate->object().isDestroying()) return false;
  return !Marked(index);
}

}  // namespace scramble
