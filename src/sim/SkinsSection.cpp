#include "sim/SkinsSection.h"

#include "bots/BotPlayer.h"
#include "content/Skins.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "sim/KeptFind.h"
#include "sim/RoomPlayers.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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

std::optional<int> SkinIn(const Table& properties) {
  // A player has a handful of properties: a scan that compares lengths first is cheaper than
  // the table's ordered search, and keys are unique, so the first match is the one.
  for (const auto& [key, value] : properties) {
    if (key.size() == 1 && key[0] == 's') return value.Get<std::int32_t>();
  }
  return std::nullopt;
}
std::optional<int> SkinOf(PlayerHandle player) { return SkinIn(Room::PlayerProperties(player)); }

/// What the section last wrote into a peer's records, so that it writes only changes: a skin
/// is read every frame, and nearly every frame it is the one already written.
struct Written {
  bool start = false;  // kStart is written (once)
  bool video = false;  // kVideo is written (once)
  bool seen = false;   // kSeen exists
  KeptFind<bots::BotPlayer> bot;
  std::optional<int> own;
  /// The room's revision when its skins were last read: a room that did not change since holds
  /// the skins written.
  std::uint64_t room = 0;
  /// By join number: the skin written under it in kSeen, or kNone.
  static constexpr int kNone = std::numeric_limits<int>::min();
  std::vector<int> seenByJoin;
  // Join numbers past this are written without being remembered.
  static constexpr int kMostRemembered = 4096;
};

class SkinsSection final : public ReportSection {
 public:
  void ObserveFrame(PeerView& view) override {
    nlohmann::json& mine = view.sections;
    Written& written = view.StateOf<Written>(this);
    if (!written.start && PlayerPrefs::HasKey("CurrentSkin")) {
      if (!mine.contains(kStart)) mine[kStart] = PlayerPrefs::GetInt("CurrentSkin");
      written.start = true;
    }
    if (!written.video) {
      if (auto* bot = written.bot.Get()) {
        if (bot->chores().watchedVideo()) {
          mine[kVideo] = true;
          written.video = true;
        }
      }
    }
    if (!Room::InRoom()) return;
    if (!written.seen) {
      mine[kSeen];  // an entry from the first frame in a room, as before any skin is seen
      written.seen = true;
    }
    nlohmann::json* seen = nullptr;
    const bool changed = ForEachChangedRoomPlayer(written.room, [&](int join, const std::string&, const Table& properties) {
      const auto skin = SkinIn(properties);
      if (!skin) return;
      const bool remembered = join >= 0 && join < Written::kMostRemembered;
      if (remembered) {
        if (static_cast<std::size_t>(join) >= written.seenByJoin.size()) {
          written.seenByJoin.resize(static_cast<std::size_t>(join) + 1, Written::kNone);
        }
        int& last = written.seenByJoin[static_cast<std::size_t>(join)];
        if (last == *skin) return;
        last = *skin;
      }
      if (!seen) seen = &mine[kSeen];
      (*seen)[std::to_string(join)] = *skin;
    });
    if (!changed) return;
    if (auto own = SkinOf(Room::LocalPlayer()); own && own != written.own) {
      mine[kSkin] = *own;
      written.own = own;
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
