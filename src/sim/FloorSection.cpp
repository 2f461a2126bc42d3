/*
 * Each frame, a small per-peer state machine waits in the "Game" scene for the round's rules to be
 * running, then for the end flag, then for the settle time, and takes one snapshot of the floor as
 * JSON. The snapshot waits in the peer's sections until ObserveRound moves it into the round's own
 * and counts the pieces gone. Compare then sets two peers' snapshots side by side, and Format
 * prints the counts. A snapshot has keys just for the floor kinds found in the scene, so later
 * steps test for a key before using it.
 */
#include "sim/FloorSection.h"

#include "maps/DashDoor.h"
#include "maps/DashDoorsMap.h"
#include "maps/HexTable.h"
#include "maps/HexTileTable.h"
#include "maps/TileTable.h"
#include "match/GameModeHandler.h"
#include "platform/app.h"
#include "sim/KeptFind.h"

#include <string>

namespace scramble::sim {

namespace {

// A round's floor on one peer, kept out of the JSON: {"hex": [steps per plate], "tiles":
// "0101..", "preset_plates": "..", "doors": ["01", "10", ...]}.
constexpr const char* kFloor = "_floor";
// Holds the snapshot between the round scene, where it is read, and the call to ObserveRound that
// takes it.
constexpr const char* kPending = "_floor_pending";

struct Kept {
  int sceneHandle = -1;
  KeptFind<GameModeHandler> rules;
  bool running = false;  // the round's rules were seen running (the end flag is the last round's until then)
  double endedAt = -1;   // when this peer saw the round end, game time
  bool read = false;
};

// One character per entry of the table, so a string index is a piece index. An entry whose object
// is gone counts as broken: whole, destroyed, whole gives "010".
template <class Table>
std::string Pieces(const Table* table) {
  std::string out;
  if (!table) return out;
  for (const auto& piece : table->childs) out += !piece || piece->broken() ? '1' : '0';
  return out;
}

nlohmann::json ReadFloor() {
  nlohmann::json floor = nlohmann::json::object();
  if (const HexTable* hex = FindObjectOfType<HexTable>()) {
    nlohmann::json steps = nlohmann::json::array();
    for (std::size_t i = 0; i < hex->hexs.size(); ++i) steps.push_back(hex->StepsOn(static_cast<int>(i)));
    floor["hex"] = std::move(steps);
  }
  if (const TileTable* tiles = FindObjectOfType<TileTable>()) floor["tiles"] = Pieces(tiles);
  if (const HexTileTable* plates = FindObjectOfType<HexTileTable>()) floor["preset_plates"] = Pieces(plates);
  if (const DashDoorsMap* doors = FindObjectOfType<DashDoorsMap>()) {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& row : doors->DashDoors) {
      std::string states;
      if (row) {
        // A door is out as soon as one direct child carries a touched DashDoor. A missing door
        // stays '0', and a missing row still adds an empty string, which keeps the row numbers
        // aligned between peers.
        for (const auto& door : row->doors) {
          bool out = false;
          if (Object* d = door.get()) {
            for (std::size_t i = 0; i < d->childCount() && !out; ++i) {
              if (const auto* piece = d->GetChild(i)->GetComponent<DashDoor>()) out = piece->touched;
            }
          }
          states += out ? '1' : '0';
        }
      }
      rows.push_back(std::move(states));
    }
    floor["doors"] = std::move(rows);
  }
  return floor;
}

// Counts pieces, not steps: hex steps [0, 2, 1] add 2, and a tile string "0110" adds another 2.
int Broken(const nlohmann::json& floor) {
  int n = 0;
  if (floor.contains("hex")) {
    for (const auto& steps : floor["hex"]) n += steps.get<int>() > 0 ? 1 : 0;
  }
  for (const char* key : {"tiles", "preset_plates"}) {
    if (floor.contains(key)) {
      for (char c : floor[key].get<std::string>()) n += c == '1' ? 1 : 0;
    }
  }
  if (floor.contains("doors")) {
    for (const auto& row : floor["doors"]) {
      for (char c : row.get<std::string>()) n += c == '1' ? 1 : 0;
    }
  }
  return n;
}

/// The first piece whose state differs, for a human; nothing when the floors agree.
std::optional<std::string> FirstDifference(const nlohmann::json& a, const nlohmann::json& b, const std::string& an,
                                           const std::string& bn) {
  if (a.contains("hex") && b.contains("hex")) {
    const auto& x = a["hex"];
    const auto& y = b["hex"];
    // Stops at the shorter list, so just the plates recorded on both sides are compared.
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
      if (x[i] != y[i]) {
        return "hex plate " + std::to_string(i) + " was stepped on " + x[i].dump() + " times on " + an + " but " +
               y[i].dump() + " on " + bn;
      }
    }
  }
  for (const char* key : {"tiles", "preset_plates"}) {
    if (!a.contains(key) || !b.contains(key)) continue;
    // With "0100" against "0110" the first difference is at index 2: whole on the first peer,
    // broken on the second.
    const std::string x = a[key], y = b[key];
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
      if (x[i] != y[i]) {
        const std::string what = std::string(key) == "tiles" ? "tile " : "preset plate ";
        return what + std::to_string(i) + " is " + (x[i] == '1' ? "broken" : "whole") + " on " + an + " but " +
               (y[i] == '1' ? "broken" : "whole") + " on " + bn;
      }
    }
  }
  if (a.contains("doors") && b.contains("doors")) {
    const auto& x = a["doors"];
    const auto& y = b["doors"];
    for (std::size_t r = 0; r < x.size() && r < y.size(); ++r) {
      const std::string u = x[r], v = y[r];
      for (std::size_t d = 0; d < u.size() && d < v.size(); ++d) {
        if (u[d] != v[d]) {
          return "door " + std::to_string(d) + " of row " + std::to_string(r) + " is " +
                 (u[d] == '1' ? "knocked out" : "standing") + " on " + an + " but " +
                 (v[d] == '1' ? "knocked out" : "standing") + " on " + bn;
        }
      }
    }
  }
  return std::nullopt;
}

class FloorSection : public ReportSection {
 public:
  void ObserveFrame(PeerView& view) override {
    Kept& kept = view.StateOf<Kept>(this);
    const Scene scene = SceneManager::GetActiveScene();
    // The handle tells one round's scene from the next even when both are named "Game"; each
    // change of scene starts the wait over.
    if (scene.handle != kept.sceneHandle) {
      kept.sceneHandle = scene.handle;
      kept.running = false;
      kept.endedAt = -1;
      kept.read = false;
      // A new round drops a floor read that no results scene took (the peer left first).
      if (scene.name == "Game") view.sections.erase(kPending);
    }
    if (scene.name != "Game" || kept.read) return;
    const double now = Time::time();
    if (kept.endedAt < 0) {
      const bool ended = GameModeHandler::roundEnded.get();
      // An end flag still set from the last round is ignored here: the flag has to be seen clear,
      // with the rules present, before a set flag counts as this round's end.
      if (!kept.running) {
        kept.running = kept.rules.Get() && !ended;
      } else if (ended) {
        kept.endedAt = now;
      }
      return;
    }
    // Measured in game time from the frame that saw the end: an end seen at 40 s is read in the
    // first frame at 42 s or later. If the peer leaves the scene sooner, no floor is recorded for
    // the round.
    if (now - kept.endedAt < kFloorSettleSeconds) return;
    // Limits the peer to one read per scene, so later changes to the floor do not overwrite the
    // snapshot.
    kept.read = true;
    view.sections[kPending] = ReadFloor();
  }

  void ObserveRound(PeerView& view, RoundOutcome& round) override {
    // The results scene is up: the floor read in the round scene, if the peer stayed long enough.
    if (!view.sections.contains(kPending)) return;
    // Moving the value out leaves a null under the key, so the key must be erased too; otherwise
    // the next round would find it and take the null for a floor.
    round.sections[kFloor] = std::move(view.sections[kPending]);
    view.sections.erase(kPending);
    round.sections["floor_broken"] = Broken(round.sections[kFloor]);
  }

  // Rounds are paired by index up to the shorter history. A round is skipped when either peer has
  // no snapshot of it, so leaving early is not reported as a disagreement.
  std::optional<std::string> Compare(const PeerView& a, const PeerView& b) const override {
    const std::size_t common = std::min(a.rounds.size(), b.rounds.size());
    for (std::size_t r = 0; r < common; ++r) {
      const nlohmann::json& x = a.rounds[r].sections;
      const nlohmann::json& y = b.rounds[r].sections;
      if (!x.contains(kFloor) || !y.contains(kFloor)) continue;
      if (auto d = FirstDifference(x[kFloor], y[kFloor], "peer " + a.Label(), "peer " + b.Label())) {
        return "round " + std::to_string(r + 1) + " (" + a.rounds[r].map + "), floor: " + *d;
      }
    }
    return std::nullopt;
  }

  // A round without a count prints "-", which keeps the positions matched to round numbers, as in
  // "12, -, 7". When no round has a count the whole line is dropped.
  std::string Format(const RoomReport& room) const override {
    bool any = false;
    std::string line = "floor pieces gone at the end of each round:";
    for (std::size_t i = 0; i < room.rounds.size(); ++i) {
      const nlohmann::json& s = room.rounds[i].sections;
      any = any || s.contains("floor_broken");
      line += (i ? ", " : " ") + (s.contains("floor_broken") ? s["floor_broken"].dump() : std::string("-"));
    }
    return any ? line + "\n" : std::string();
  }
};

}  // namespace

std::unique_ptr<ReportSection> MakeFloorSection() { return std::make_unique<FloorSection>(); }

}  // namespace scramble::sim
