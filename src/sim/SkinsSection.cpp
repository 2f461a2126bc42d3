#include "sim/SkinsSection.h"

#include "bots/BotPlayer.h"
#include "content/Skins.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/room.h"

#include <string>

namespace scramble::sim {

namespace {

// Keys of a peer's records.
constexpr const char* kStart = "start_skin";      // its selected skin before it shopped
constexpr const char* kSkin = "skin";             // the skin it published in the room
constexpr const char* kVideo = "skin_by_video";   // it watched a rewarded video for a skin
constexpr const char* kSeen = "_skins_seen";      // join number -> skin id, as it saw the room

std::string SkinName(int id) {
  return id >= 0 && id < static_cast<int>(content::kSkinNames.size())
             ? std::string(content::kSkinNames[static_cast<std::size_t>(id)])
             : "skin " + std::to_string(id);
}

std::optional<int> SkinOf(PlayerHandle player) {
  const Value* s = Room::GetPlayerProperty(player, "s");
  if (!s) return std::nullopt;
  return s->Get<std::int32_t>();
}

class SkinsSection final : public ReportSection {
 public:
  void ObserveFrame(PeerView& view) override {
    nlohmann::json& mine = view.sections;
    if (!mine.contains(kStart) && PlayerPrefs::HasKey("CurrentSkin")) {
      mine[kStart] = PlayerPrefs::GetInt("CurrentSkin");
    }
    if (!mine.contains(kVideo)) {
      if (auto* bot = FindObjectOfType<bots::BotPlayer>()) {
        if (bot->chores().watchedVideo()) mine[kVideo] = true;
      }
    }
    if (!Room::InRoom()) return;
    if (auto own = SkinOf(Room::LocalPlayer())) mine[kSkin] = *own;
    nlohmann::json& seen = mine[kSeen];
    for (PlayerHandle p : Room::PlayerList()) {
      if (auto skin = SkinOf(p)) seen[std::to_string(p.actorNumber)] = *skin;
    }
  }

  std::optional<std::string> Compare(const PeerView& a, const PeerView& b) const override {
    const nlohmann::json seenA = a.sections.value(kSeen, nlohmann::json::object());
    const nlohmann::json seenB = b.sections.value(kSeen, nlohmann::json::object());
    for (auto it = seenA.begin(); it != seenA.end(); ++it) {
      if (!seenB.contains(it.key()) || seenB[it.key()] == it.value()) continue;
      return a.Label() + " saw player #" + it.key() + " in skin " + SkinName(it.value()) + ", " +
             b.Label() + " in skin " + SkinName(seenB[it.key()]);
    }
    return std::nullopt;
  }

  std::optional<std::string> Check(const RoomReport& room,
                                   const std::vector<const PeerView*>& peers) const override {
    // Every player wears on every peer the skin its owner chose.
    for (const PeerView* owner : peers) {
      if (!owner->sections.contains(kSkin)) continue;
      const int chosen = owner->sections[kSkin];
      const std::string join = std::to_string(owner->join);
      for (const PeerView* other : peers) {
        const nlohmann::json seen = other->sections.value(kSeen, nlohmann::json::object());
        if (seen.contains(join) && seen[join] != chosen) {
          return other->Label() + " showed " + owner->Label() + " in skin " + SkinName(seen[join]) +
                 ", not the " + SkinName(chosen) + " it chose";
        }
      }
    }
    (void)room;
    return std::nullopt;
  }

  std::string Format(const RoomReport& room) const override {
    std::string line = "Skins:";
    int newSkins = 0;
    for (const RoomPlayer& p : room.players) {
      if (!p.sections.contains(kSkin)) continue;
      const int skin = p.sections[kSkin];
      line += " #" + std::to_string(p.join) + " " + p.name + " " + SkinName(skin);
      if (p.sections.contains(kStart) && p.sections[kStart] != skin) {
        line += " (new)";
        ++newSkins;
      }
      line += ",";
    }
    if (line.back() == ',') line.pop_back();
    return line + "\n" + std::to_string(newSkins) + " players wear a skin unlocked by video\n";
  }
};

}  // namespace

std::unique_ptr<ReportSection> MakeSkinsSection() { return std::make_unique<SkinsSection>(); }

}  // namespace scramble::sim
