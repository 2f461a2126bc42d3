/*
 * Builds a set of game worlds, gives each a room client with a connector, and steps them together.
 * Without an outside connector the peers share an in-process network, which is advanced before
 * each lockstep frame and released after it; with one, a wall-clock driver steps them instead and
 * there is no network object or lane. The per-peer vectors are parallel: AddPeer appends to each
 * of them, and a killed peer keeps its slot, so an index stays valid for the whole run.
 */
#include "sim/GameSim.h"

#include "content/GameContent.h"
#include "net/client/RoomClient.h"
#include "platform/room.h"

#include <limits>

namespace scramble::sim {

namespace {
/// Opens the peer's connections on the shared network through the peer's own lane, which also
/// remembers their ids, so that the simulation can cut one peer's network.
class PeerConnector : public net::ClientConnector {
 public:
  // The offline time is shared with GameSim, which changes it after the connector has been handed
  // to the client; this side just reads it.
  PeerConnector(std::shared_ptr<net::LocalNetwork> network, net::LocalNetwork::Lane& lane,
                std::shared_ptr<const double> offlineUntil)
      : network_(std::move(network)), lane_(&lane), offlineUntil_(std::move(offlineUntil)) {}
  std::unique_ptr<net::ClientConnection> Connect(std::string_view region, std::string& error) override {
    if (network_->now() < *offlineUntil_) {
      error = "the device has no network";
      return nullptr;
    }
    return network_->Connect(region, error, *lane_);
  }

 private:
  std::shared_ptr<net::LocalNetwork> network_;
  net::LocalNetwork::Lane* lane_;
  std::shared_ptr<const double> offlineUntil_;
};
}  // namespace

GameSim::GameSim(GameSimSettings settings)
    : settings_(std::move(settings)),
      serverLog_(std::make_shared<std::vector<std::string>>()),
      driver_(settings_.frameTime) {
  if (settings_.connector) {
    // Adding 0.5 rounds to the nearest whole frame rate, so 1 / 0.02 gives 50 even if the float
    // quotient falls just below it.
    realTime_ = std::make_unique<RealTimeDriver>(static_cast<int>(1.0f / settings_.frameTime + 0.5f));
  } else {
    net::LocalNetworkSettings ns;
    ns.seed = settings_.seed * 7919 + 17;
    ns.link = settings_.link;
    ns.connectionTimeout = settings_.connectionTimeout;
    network_ = std::make_shared<net::LocalNetwork>(ns);
    std::vector<std::string> regions = settings_.serverRegions;
    if (regions.empty()) regions.push_back(settings_.region);
    for (const std::string& region : regions) {
      net::ServerSettings server;
      server.log = [log = serverLog_](std::string_view line) { log->emplace_back(line); };
      network_->AddRegion(region, server);
    }
    // The network runs up to the frame's clock before the worlds step (the oldest world's
    // clock: a world made later counts from its start); while they step, what they send waits
    // in their lanes, handed over after the frame in peer order.
    driver_.AddBeforeFrame([this](double) {
      // Starting from the network's own time keeps it from being asked to go back. With worlds at
      // 4.00 s and 1.00 s and a 0.02 s frame, the target is 4.02 s.
      double until = network_->now();
      for (World* w : driver_.worlds()) {
        until = std::max(until, w->realtimeSinceStartup() + static_cast<double>(driver_.frameTime()));
      }
      network_->AdvanceTo(until);
      network_->Hold();
    });
    driver_.AddAfterFrame([this] { network_->Release(); });
    driver_.SetThreads(settings_.threads);
  }
  content_ = settings_.content ? settings_.content : content::MakeGameContent();
  for (int i = 0; i < settings_.peers; ++i) AddPeer();
}

World& GameSim::AddPeer(const std::function<void()>& before) {
  const int i = peerCount();
  WorldSettings ws;
  ws.name = "peer" + std::to_string(i);
  // Spreads the run's seed so that peers differ: seed 1 gives peer 0 the seed 1000004 and peer 2
  // the seed 1015558.
  ws.seed = settings_.peerSeed ? settings_.peerSeed(i)
                               : settings_.seed * 1000003ull + static_cast<std::uint64_t>(i) * 7777ull + 1;
  ws.content = content_;
  ws.systemGuids = settings_.systemGuids;
  ws.echoLog = settings_.echoLogs || settings_.echoPeer == i;
  if (settings_.prefsFor) ws.prefs = settings_.prefsFor(i);
  auto world = std::make_unique<World>(std::move(ws));
  net::LocalNetwork::Lane* lane = network_ ? &network_->AddLane() : nullptr;
  // Zero means the device has a network from the start.
  auto offlineUntil = std::make_shared<double>(0);
  {
    // Makes the new world current while its client and the set-up callbacks run. The region is
    // stored first, so setUpPeer and then `before` run with it in place, and the start scene is
    // requested last.
    World::Scope scope(*world);
    auto& client = world->Service<net::RoomClient>();
    if (settings_.connector) {
      client.SetConnector(settings_.connector);
    } else {
      client.SetConnector(std::make_shared<PeerConnector>(network_, *lane, offlineUntil));
    }
    AppSettings app = client.storedSettings();
    app.fixedRegion = settings_.region;
    client.SetStoredSettings(app);
    if (settings_.setUpPeer) settings_.setUpPeer(i);
    if (before) before();
    if (!settings_.startScene.empty()) world->LoadScene(settings_.startScene);
  }
  // The drivers are given the world by reference; it lives on the heap, so its address holds when
  // the vector grows.
  driver_.Add(*world);
  if (realTime_) realTime_->Add(*world);
  worlds_.push_back(std::move(world));
  killed_.push_back(false);
  lanes_.push_back(lane);
  offlineUntil_.push_back(std::move(offlineUntil));
  return *worlds_.back();
}

GameSim::~GameSim() {
  // Worlds go before the network they hold connections to.
  for (auto& w : worlds_) {
    if (w) driver_.Remove(*w);
  }
  worlds_.clear();
}

// An empty list is filled with the peers that exist now. Dead peers are passed over, so one killed
// during the wait does not block it, and the result is true if none is left alive.
bool GameSim::RunUntilAll(const std::function<bool(int)>& done, double maxSeconds, std::vector<int> peers) {
  if (peers.empty()) {
    for (int i = 0; i < peerCount(); ++i) peers.push_back(i);
  }
  return RunUntil(
      [&] {
        for (int i : peers) {
          if (alive(i) && !In(i, [&] { return done(i); })) return false;
        }
        return true;
      },
      maxSeconds);
}

void GameSim::Frame() {
  if (realTime_) {
    realTime_->StepFrame();
  } else {
    driver_.StepFrame();
  }
}

void GameSim::RunFor(double seconds) {
  if (!realTime_) return driver_.RunFor(seconds);
  const double end = time() + seconds;
  while (time() < end) Frame();
}

bool GameSim::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  if (!realTime_) return driver_.RunUntil(done, maxSeconds);
  const double end = time() + maxSeconds;
  // The condition is tested before the time limit, so one that already holds costs no frame, and a
  // limit of 0 still tests it once.
  while (!done()) {
    if (time() >= end) return false;
    Frame();
  }
  return true;
}

// The world is only taken off the drivers, not destroyed: its objects and scene can still be read
// afterwards. A second call does nothing.
void GameSim::Kill(int i) {
  if (!alive(i)) return;
  killed_[i] = true;
  driver_.Remove(*worlds_[i]);
  if (realTime_) realTime_->Remove(*worlds_[i]);
}

void GameSim::CutConnection(int i, bool cut) {
  if (!network_) {
    // A real server: the peer drops its connection.
    if (cut) In(i, [] { Room::Disconnect(); });
    return;
  }
  // The device has no network while cut: a new connection gets nowhere either.
  *offlineUntil_.at(i) = cut ? std::numeric_limits<double>::infinity() : 0;
  // Existing connections are cut or restored one by one, since the offline time affects new ones
  // alone. Restoring sets that time to 0, which also ends a wait begun by DropLink.
  for (net::ConnectionId id : net::LocalNetwork::ConnectionsOf(*lanes_.at(i))) network_->Cut(id, cut);
}

// Dropped at 12 s for 5 s, the peer is refused new connections until the network clock reaches 17
// s. Its severed connections are not restored then; the client has to connect again.
void GameSim::DropLink(int i, double offlineSeconds) {
  if (!network_) return;
  *offlineUntil_.at(i) = network_->now() + offlineSeconds;
  for (net::ConnectionId id : net::LocalNetwork::ConnectionsOf(*lanes_.at(i))) network_->Sever(id);
}

std::string GameSim::SceneOf(int i) { return worlds_.at(i)->activeScene().name; }

}  // namespace scramble::sim
