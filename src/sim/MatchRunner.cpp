#include "sim/MatchRunner.h"

#include "bots/BotFriends.h"
#include "bots/BotPlayer.h"
#include "match/LobbyNetworkingManager.h"
#include "net/server/DeploymentSettings.h"
#include "net/client/RoomClient.h"
#include "net/server/EnetTransport.h"
#include "platform/app.h"
#include "platform/room.h"
#include "sim/GameSim.h"
#include "sim/MatchObserver.h"
#include "sim/Referee.h"
#include "sim/ReportSection.h"
#include "sim/SimBackend.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>

namespace scramble::sim {

namespace {

/// Hands the maps of `--maps` to the lobby each time the lobby scene is there, before any room
/// is made: every room of the party then plays them.
class MapPreset : public Component {
 public:
  ByteArray maps;
  void Update() override {
    if (maps.empty()) return;
    if (auto* lobby = FindObjectOfType<LobbyNetworkingManager>(); lobby && lobby->presetModes != maps) {
      lobby->presetModes = maps;
    }
  }
};

/// The phase of the match as the peer that has seen the most of it sees it.
std::string Phase(GameSim& sim, const std::vector<Ref<MatchObserver>>& observers, int& round) {
  int lead = -1;
  for (int i = 0; i < sim.peerCount(); ++i) {
    if (sim.alive(i) && observers[i] && !observers[i]->faulted()) {
      lead = i;
      break;
    }
  }
  if (lead < 0) return "no peer left";
  const std::string scene = sim.SceneOf(lead);
  MatchObserver& o = *observers[lead];
  round = o.round();
  if (scene == "Game") return "round " + std::to_string(round) + (o.currentMap().empty() ? " loading" : ": " + o.currentMap());
  if (scene == "Eliminated") return "results of round " + std::to_string(o.view.rounds.size());
  if (scene == "MainScene") {
    if (o.backInLobby()) return "back in the lobby";
    return sim.In(lead, [] { return Room::InRoom(); }) ? "in a room, waiting for players" : "lobby";
  }
  return scene;
}

}  // namespace

namespace {
/// The cores this process may run on (its CPU affinity: `taskset -c 0-3` means four), at most 8
/// (a match has at most 30 worlds to share among them).
int DefaultThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
  return static_cast<int>(std::clamp(cores, 1u, 8u));
}

/// Agreement within each room first (a rule read off one peer's view means little while the
/// peers disagree), then the rules, each time the first finding across the rooms.
void Referee(MatchOutcome& out, const ReportSections& sections) {
  for (const RoomReport& room : out.report.rooms) {
    std::vector<const PeerView*> peers;
    for (int i : room.peers) peers.push_back(&out.views[static_cast<std::size_t>(i)]);
    std::optional<std::string> found = FindDisagreement(room, out.views);
    for (std::size_t x = 0; !found && x < peers.size(); ++x) {
      for (std::size_t y = x + 1; !found && y < peers.size(); ++y) {
        for (const auto& section : sections) {
          if ((found = section->Compare(*peers[x], *peers[y]))) break;
        }
      }
    }
    if (found && !out.disagreement) out.disagreement = "room " + room.room + ": " + *found;
    std::optional<std::string> broken = FindBrokenRule(room, peers);
    for (const auto& section : sections) {
      if (broken) break;
      broken = section->Check(room, peers);
    }
    if (broken && !out.broken) out.broken = "room " + room.room + ": " + *broken;
  }
}

}  // namespace

MatchRun::MatchRun(const SimOptions& options, std::shared_ptr<net::ClientConnector> connector,
                   std::function<void(const std::string&)> progress)
    : options_(options), progressTo_(std::move(progress)), sections_(MakeReportSections()) {
  GameSimSettings settings;
  settings.peers = options.players;
  settings.seed = options.seed;
  settings.link = net::LinkSettings{options.latencyMs / 1000.0, options.jitterMs / 1000.0, options.loss, 0};
  settings.startScene = "Splash";
  settings.echoPeer = options.logPeer;
  settings.threads = options.threads > 0 ? options.threads : DefaultThreads();
  settings.connector = std::move(connector);
  frameTime_ = settings.frameTime;
  backend_ = std::make_unique<SimBackend>(options.backend, options.seed);
  sim_ = std::make_unique<GameSim>(settings);
  backend_->Attach(*sim_);
  GameSim& sim = *sim_;

  for (int i = 0; i < sim.peerCount(); ++i) {
    sim.In(i, [&] {
      Object& root = Object::Create("SimPeer");
      KeepAcrossLoads(&root);
      auto& bot = root.AddComponent<bots::BotPlayer>();
      bot.nickname = NicknameOf(options, i);
      bot.beginner = i == options.beginner;
      bot.skillLevel = bots::BotSkill::ParseLevel(options.botSkill).value_or(bots::BotSkill::Level::Normal);
      const bool inParty = options.friends >= 2 && i < options.friends;
      if (inParty) {
        // Friends: each adds the others by name; peer 0 makes a private room, the others join
        // it from the friends screen once it shows them the way in.
        bot.partySize = options.friends;
        bot.partyHost = i == 0;
        if (i == 0) bot.skinVideoChance = 0;
        std::vector<std::string> party;
        for (int k = 0; k < options.friends; ++k) {
          if (k != i) party.push_back(NicknameOf(options, k));
        }
        bots::AddFriendLookups(root, std::move(party));
      } else {
        // One room for the whole lot: the first bot makes it, the others join it in turn,
        // all within the room's wait before it closes.
        const int first = options.friends >= 2 ? options.friends : 0;
        bot.findMatchDelay = i == first ? 0.5f : 1.5f + 0.1f * static_cast<float>(i - first);
        if (i == first) bot.skinVideoChance = 0;  // the room's maker makes it at once
        bots::AddFriendLookups(root, NextNicknames(options, i, 3));
      }
      root.AddComponent<MapPreset>().maps = options.maps;
      auto& observer = root.AddComponent<MatchObserver>();
      observer.view.peer = i;
      observer.view.nickname = bot.nickname;
      observer.sections = &sections_;
      observers_.emplace_back(&observer);
    });
  }

  faults_ = options.faults;
  std::stable_sort(faults_.begin(), faults_.end(), [](const Fault& a, const Fault& b) { return a.seconds < b.seconds; });
  Say("match: " + std::to_string(options.players) + " bot peers, seed " + std::to_string(options.seed));
}

MatchRun::~MatchRun() = default;

MatchObserver* MatchRun::observer(int i) {
  return i >= 0 && i < static_cast<int>(observers_.size()) ? observers_[static_cast<std::size_t>(i)].get() : nullptr;
}

void MatchRun::Say(const std::string& line) {
  out_.progress.push_back(line);
  if (progressTo_) progressTo_(line);
}

void MatchRun::SettleDrops() {
  GameSim& sim = *sim_;
  std::erase_if(drops_, [&](const Drop& d) {
    if (sim.time() - d.at < 0.2) return false;  // the session has not heard of it yet
    bool resuming = false, inRoom = false;
    sim.In(d.peer, [&] {
      resuming = sim.peer(d.peer).Service<net::RoomClient>().resuming();
      inRoom = Room::InRoom();
    });
    if (resuming) return false;
    char line[160];
    if (inRoom) {
      std::snprintf(line, sizeof line, "%s dropped at %.1fs for %.1fs: resumed after %.1fs", NicknameOf(options_, d.peer).c_str(),
                    d.at, d.duration, sim.time() - d.at);
    } else {
      std::snprintf(line, sizeof line, "%s dropped at %.1fs for %.1fs: not resumed, out", NicknameOf(options_, d.peer).c_str(),
                    d.at, d.duration);
      if (observers_[d.peer]) sim.In(d.peer, [&] { observers_[d.peer]->MarkFaulted(Time::realtimeSinceStartup()); });
    }
    Say(std::string("drop: ") + line);
    dropLines_.push_back(line);
    return true;
  });
}

bool MatchRun::over() {
  if (over_) return true;
  GameSim& sim = *sim_;
  auto finished = [&] {
    for (int i = 0; i < sim.peerCount(); ++i) {
      if (!sim.alive(i) || !observers_[i]) continue;
      MatchObserver& o = *observers_[i];
      if (o.faulted()) {
        // A peer that left is done once it is back in the lobby (or gone).
        if (sim.SceneOf(i) != "MainScene") return false;
        continue;
      }
      if (!o.backInLobby()) return false;
    }
    return true;
  };
  if (finished()) return over_ = true;
  if (sim.time() >= options_.timeLimit) {
    out_.stalled = "the match did not end within " + std::to_string(static_cast<int>(options_.timeLimit)) +
                   " simulated seconds (last phase: " + lastPhase_ + ")";
    return over_ = true;
  }
  return false;
}

void MatchRun::Step() {
  GameSim& sim = *sim_;
  auto BotName = [&](int peer) { return NicknameOf(options_, peer); };
  while (nextFault_ < faults_.size() && faults_[nextFault_].seconds <= sim.time()) {
    const Fault& f = faults_[nextFault_++];
    if (!sim.alive(f.peer) || !observers_[f.peer]) continue;
    if (f.kind == Fault::Kind::Drop) {
      // Not a fault of the match: the peer plays on and the referee holds it to every rule.
      Say("fault: " + BotName(f.peer) + "'s link drops; no network for " + std::to_string(f.duration) + " s");
      sim.DropLink(f.peer, f.duration);
      drops_.push_back(Drop{f.peer, sim.time(), f.duration});
      continue;
    }
    if (f.kind == Fault::Kind::Leave && !sim.In(f.peer, [] { return Room::InRoom(); })) {
      // Out of a room there is nothing to leave: the game ignores it, and so does the match.
      Say("fault: " + BotName(f.peer) + " would leave, but is in no room: nothing happens");
      continue;
    }
    sim.In(f.peer, [&] { observers_[f.peer]->MarkFaulted(Time::realtimeSinceStartup()); });
    if (f.kind == Fault::Kind::Leave) {
      Say("fault: " + BotName(f.peer) + " leaves the match");
      sim.In(f.peer, [] {
        Room::LeaveRoom();
        SceneManager::LoadScene("MainScene");
      });
    } else {
      Say("fault: " + BotName(f.peer) + " loses its connection");
      sim.CutConnection(f.peer);
    }
  }
  sim.Frame();
  if (!drops_.empty()) SettleDrops();
  const std::string phase = Phase(sim, observers_, round_);
  if (phase != lastPhase_) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%7.1fs] ", sim.time());
    Say(stamp + phase);
    lastPhase_ = phase;
  }
}

MatchOutcome MatchRun::Finish() {
  GameSim& sim = *sim_;
  MatchOutcome out = std::move(out_);
  out_ = MatchOutcome{};
  out_.progress = out.progress;
  for (auto& o : observers_) {
    if (!o) continue;
    out.views.push_back(o->view);
    // Through the room: two hops at the worst one-way delay, each lost once on a lossy link (its
    // retransmission goes a round trip later, as the network's), and a frame on either side.
    const double oneWay = (options_.latencyMs + options_.jitterMs) / 1000.0;
    const double resend = options_.loss > 0 ? 2 * oneWay + 0.02 : 0;
    out.views.back().relayDelay = 2 * (oneWay + resend) + 2 * frameTime_;
  }
  out.report = Summarise(out.views, options_.players, options_.seed);
  out.report.simulatedSeconds = sim.time();
  if (!dropLines_.empty()) out.report.sections["drops"] = dropLines_;
  for (RoomReport& room : out.report.rooms) {
    std::vector<const PeerView*> peers;
    for (int i : room.peers) peers.push_back(&out.views[static_cast<std::size_t>(i)]);
    for (const auto& section : sections_) section->Summarise(room, peers);
  }
  for (const auto& section : sections_) section->Finish(sim, out.report);
  Referee(out, sections_);
  out.report.failure = out.disagreement ? out.disagreement : out.broken;
  return out;
}

namespace {
MatchOutcome RunMatch(const SimOptions& options, std::shared_ptr<net::ClientConnector> connector,
                      const std::function<void(const std::string&)>& progress) {
  MatchRun run(options, std::move(connector), progress);
  while (!run.over()) run.Step();
  return run.Finish();
}
}  // namespace

MatchOutcome RunLocalMatch(const SimOptions& options, const std::function<void(const std::string&)>& progress) {
  return RunMatch(options, nullptr, progress);
}

MatchOutcome RunNetworkMatch(const SimOptions& options, const std::function<void(const std::string&)>& progress) {
  std::string error;
  auto addresses = net::ParseAddressList(options.server, error);
  if (!addresses) {
    MatchOutcome out;
    out.stalled = "--server " + options.server + ": " + error;
    return out;
  }
  // A region's servers: first connects spread over them.
  auto connector = net::SpreadingConnector("us", std::move(*addresses));
  return RunMatch(options, connector, progress);
}

}  // namespace scramble::sim
