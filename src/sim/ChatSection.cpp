#include "sim/ChatSection.h"

#include "chat/ChatText.h"
#include "platform/utf8.h"
#include "chat/MultiplayerChat.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/room.h"
#include "sim/KeptFind.h"

#include <algorithm>
#include <limits>

namespace scramble::sim {

namespace {

constexpr const char* kLines = "chat_lines";
constexpr const char* kSeen = "chat_seen";      // [[sender, text, time, visit], ...] in arrival order
constexpr const char* kVisits = "chat_scenes";  // [[scene, start time], ...]
constexpr const char* kUntil = "chat_until";    // the last moment the peer was observed
// The scene the peer was last seen in, to notice a reload of a scene of the same name. Kept in
// the peer's own records: the worlds of a match are observed side by side on several threads.
constexpr const char* kScene = "_chat_scene";

struct Line {
  std::string sender;
  std::string text;
  double time = 0;
};

/// Hears every "SendChatMessage" its panel receives, next to the panel, as the panel takes it.
class ChatLineWatcher : public Component {
 public:
  std::vector<Line> heard;

  void SendChatMessage(std::string claimed, std::string msg, const CallInfo& info) {
    heard.push_back(Line{info.sender ? Room::Nickname(info.sender) : claimed,
                         std::string(utf8::Prefix(chat::CleanLine(msg), MultiplayerChat::kMaxMessageLength)),
                         Time::realtimeSinceStartup()});
  }
  const MethodTable* Methods() const override {
    static const MethodTable table =
        MethodTable::Of<ChatLineWatcher>().Rpc("SendChatMessage", &ChatLineWatcher::SendChatMessage);
    return &table;
  }
};

/// What the section keeps for a peer.
struct Kept {
  KeptFind<MultiplayerChat> shown;  // the shown panel
  Ref<ChatLineWatcher> watcher;     // the watcher put on the panel
};

/// The scene's chat panel, shown or not (the lobby's sits in the hidden in-room panel).
MultiplayerChat* ScenePanel(KeptFind<MultiplayerChat>& shownPanel) {
  if (MultiplayerChat* shown = shownPanel.Get()) return shown;
  for (const char* root : {"Canvas", "HUD"}) {
    if (Object* o = Object::Find(root)) {
      if (auto* panel = o->GetComponentInChildren<MultiplayerChat>(true)) return panel;
    }
  }
  return nullptr;
}

/// The index of the visit of `view` that contains `time`, or -1.
int VisitAt(const nlohmann::json& visits, double time) {
  int found = -1;
  for (std::size_t i = 0; i < visits.size(); ++i) {
    if (visits[i][1].get<double>() <= time) found = static_cast<int>(i);
  }
  return found;
}

/// Lines that `sender` saw from itself (its own sends, in order) and their visit there.
std::vector<std::pair<Line, int>> OwnLines(const PeerView& sender) {
  std::vector<std::pair<Line, int>> out;
  if (!sender.sections.contains(kSeen)) return out;
  for (const auto& e : sender.sections[kSeen]) {
    if (e[0].get<std::string>() != sender.nickname) continue;
    out.emplace_back(Line{e[0].get<std::string>(), e[1].get<std::string>(), e[2].get<double>()}, e[3].get<int>());
  }
  return out;
}

std::optional<std::string> CheckLinesOf(const PeerView& sender, const PeerView& receiver) {
  if (!receiver.sections.contains(kSeen) || !sender.sections.contains(kVisits)) return std::nullopt;
  const auto own = OwnLines(sender);
  const nlohmann::json& senderVisits = sender.sections[kVisits];
  const nlohmann::json& visits = receiver.sections.contains(kVisits) ? receiver.sections[kVisits] : nlohmann::json::array();
  const double until = receiver.sections.value(kUntil, 0.0);

  std::vector<std::string> arrived;
  for (const auto& e : receiver.sections[kSeen]) {
    if (e[0].get<std::string>() == sender.nickname) arrived.push_back(e[1].get<std::string>());
  }
  // A line sent within one worst relay delay of either side's fault may never have crossed.
  const double latency = std::max(sender.relayDelay, receiver.relayDelay);
  const auto beforeFaults = [&](const Line& line) {
    for (const PeerView* side : {&sender, &receiver}) {
      if (side->faultedAt && line.time >= *side->faultedAt - latency) return false;
    }
    return true;
  };
  // Whether the receiver stayed in the sender's scene from the line's sending until it settled.
  const auto settled = [&](const Line& line, int visit) {
    if (!beforeFaults(line)) return false;
    const std::string scene = senderVisits[static_cast<std::size_t>(visit)][0].get<std::string>();
    const int from = VisitAt(visits, line.time);
    const int to = VisitAt(visits, line.time + kSettleSeconds);
    return from >= 0 && from == to && until >= line.time + kSettleSeconds &&
           visits[static_cast<std::size_t>(from)][0].get<std::string>() == scene;
  };
  std::size_t next = 0;  // the first arrival not matched to a sent line yet
  const auto missing = [&](const Line& line, int visit) -> std::string {
    const std::string scene = senderVisits[static_cast<std::size_t>(visit)][0].get<std::string>();
    // The same words said earlier and seen then are no sign of this line.
    if (std::find(arrived.begin() + static_cast<std::ptrdiff_t>(next), arrived.end(), line.text) != arrived.end()) {
      return receiver.Label() + " saw \"" + line.text + "\" from " + sender.Label() + " out of the order it was sent in";
    }
    return receiver.Label() + " never saw \"" + line.text + "\", which " + sender.Label() + " sent in \"" + scene +
           "\" at " + std::to_string(line.time) + " s while both were there";
  };
  // What arrived is the sender's lines in its order, with only unsettled ones left out.
  std::size_t k = 0;
  for (; next < arrived.size(); ++next) {
    const std::string& text = arrived[next];
    std::size_t at = k;
    while (at < own.size() && own[at].first.text != text) ++at;
    if (at == own.size()) {
      return receiver.Label() + " saw \"" + text + "\" from " + sender.Label() +
             " out of the order it was sent in (or it was never sent)";
    }
    for (; k < at; ++k) {
      if (settled(own[k].first, own[k].second)) return missing(own[k].first, own[k].second);
    }
    k = at + 1;
  }
  for (; k < own.size(); ++k) {
    if (settled(own[k].first, own[k].second)) return missing(own[k].first, own[k].second);
  }
  return std::nullopt;
}

class ChatSection : public ReportSection {
 public:
  void ObserveFrame(PeerView& view) override {
    nlohmann::json& s = view.sections;
    if (!s.contains(kLines)) {
      s[kLines] = 0;
      s[kSeen] = nlohmann::json::array();
      s[kVisits] = nlohmann::json::array();
    }
    const double now = Time::realtimeSinceStartup();
    nlohmann::json& visits = s[kVisits];
    // A new scene: a new visit (the watcher of the old scene went with it).
    const Scene active = SceneManager::GetActiveScene();
    if (visits.empty() || active.handle != s.value(kScene, 0)) {
      s[kScene] = active.handle;
      visits.push_back(nlohmann::json::array({active.name, now}));
    }
    s[kUntil] = now;
    Kept& state = view.StateOf<Kept>(this);
    MultiplayerChat* panel = ScenePanel(state.shown);
    if (!panel) return;
    // The watcher this section put on the panel, while it lives: the only one on its object.
    Ref<ChatLineWatcher>& kept = state.watcher;
    ChatLineWatcher* watcher = kept && &kept->object() == &panel->object()
                                   ? kept.get()
                                   : panel->object().GetComponent<ChatLineWatcher>();
    if (!watcher) watcher = &panel->object().AddComponent<ChatLineWatcher>();
    if (kept.get() != watcher) kept = watcher;
    const int visit = static_cast<int>(visits.size()) - 1;
    for (Line& line : watcher->heard) {
      s[kSeen].push_back(nlohmann::json::array({line.sender, line.text, line.time, visit}));
      s[kLines] = s[kLines].get<int>() + 1;
    }
    watcher->heard.clear();
  }

  std::optional<std::string> Compare(const PeerView& a, const PeerView& b) const override {
    if (auto problem = CheckLinesOf(a, b)) return "chat: " + *problem;
    if (auto problem = CheckLinesOf(b, a)) return "chat: " + *problem;
    return std::nullopt;
  }

  void Summarise(RoomReport& room, const std::vector<const PeerView*>& peers) const override {
    int least = std::numeric_limits<int>::max(), most = 0, total = 0;
    for (const PeerView* p : peers) {
      const int n = p->sections.value(kLines, 0);
      least = std::min(least, n);
      most = std::max(most, n);
      total += n;
    }
    if (peers.empty()) least = 0;
    room.sections["chat_lines_least"] = least;
    room.sections["chat_lines_most"] = most;
    room.sections["chat_lines_total"] = total;
  }

  std::string Format(const RoomReport& room) const override {
    if (!room.sections.contains("chat_lines_total")) return {};
    std::string out = "chat lines arrived per peer:";
    for (const RoomPlayer& p : room.players) {
      out += " #" + std::to_string(p.join) + " " + std::to_string(p.sections.value(kLines, 0));
    }
    return out + "\n";
  }
};

}  // namespace

std::unique_ptr<ReportSection> MakeChatSection() { return std::make_unique<ChatSection>(); }

}  // namespace scramble::sim
