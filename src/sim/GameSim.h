#pragma once
/// `GameSim`: many peers of the real game side by side in one process, on one in-process room
/// server, stepped in lockstep. Each peer is a world with the game's content, its own memory
/// preference store and its own seed; all talk through one `LocalNetwork` whose latency,
/// jitter and loss are settings. The same settings give the same run.
///
/// The one multi-peer harness: used by `scramble sim` (bots on every peer) and by the game's
/// test suites, which keep thin helpers of their own on top of it (tests/avatar/AvatarSim.h,
/// tests/match/LobbyWorlds.h, tests/match/RoundSim.h): drive peers by hand, read their objects.

#include "net/server/LocalNetwork.h"
#include "platform/engine.h"
#include "runtime/drivers/LockstepDriver.h"
#include "runtime/drivers/RealTimeDriver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scramble::sim {

struct GameSimSettings {
  int peers = 2;
  /// Threads that step the peers' worlds of a frame (the in-process network only); the run is
  /// the same for any number.
  int threads = 1;
  std::uint64_t seed = 1;
  net::LinkSettings link{0.03, 0.005, 0, 0};
  float frameTime = 0.02f;       ///< one fixed step per frame
  std::string region = "us";     ///< the region every peer connects to
  /// Regions with a room server; empty: `region` alone.
  std::vector<std::string> serverRegions;
  /// After this long without getting a reliable message through, a connection ends.
  double connectionTimeout = 10;
  /// The scenes and templates; the game's own when null.
  std::shared_ptr<const Content> content;
  /// The scene every peer starts in; "" leaves the peers without a scene.
  std::string startScene = "MainScene";
  /// Runs as peer i in its world before its start scene loads: what a device would hold
  /// (preferences, stored connection settings).
  std::function<void(int)> setUpPeer;
  bool echoLogs = false;         ///< print every peer's log to standard error
  int echoPeer = -1;             ///< print this one peer's log to standard error
  /// The world's seed of peer i; by default one drawn from `seed` and i.
  std::function<std::uint64_t(int)> peerSeed;
  /// Account identifiers from the operating system's random source (installed games: `play`
  /// and `bot` without a seed) instead of the peers' seeds.
  bool systemGuids = false;
  /// Play through this connector (a real server over ENet) instead of the in-process network;
  /// the peers then run on the wall clock.
  std::shared_ptr<net::ClientConnector> connector;
  /// The preference store of a peer (a device's file for a person's peer); null or an empty
  /// result: an in-memory store.
  std::function<std::unique_ptr<PrefsStore>(int peer)> prefsFor;
};

class GameSim {
 public:
  explicit GameSim(GameSimSettings settings);
  ~GameSim();
  GameSim(const GameSim&) = delete;
  GameSim& operator=(const GameSim&) = delete;

  int peerCount() const { return static_cast<int>(worlds_.size()); }
  int size() const { return peerCount(); }
  World& peer(int i) { return *worlds_.at(static_cast<std::size_t>(i)); }
  /// One more peer, set up as the others (`setUpPeer` with its index, then its start scene,
  /// which loads in its first frame); `before` runs after `setUpPeer`.
  World& AddPeer(const std::function<void()>& before = {});
  /// Whether the peer's process is still running (see Kill).
  bool alive(int i) const { return worlds_.at(i) && !killed_.at(i); }
  /// The in-process network (not there when playing through a real server).
  net::LocalNetwork& network() { return *network_; }
  bool realTime() const { return realTime_ != nullptr; }
  const GameSimSettings& settings() const { return settings_; }
  /// Seconds since the start: simulated, or on the wall clock when playing through a server.
  double time() const { return realTime_ ? realTime_->elapsed() : driver_.time(); }

  /// Runs `f` with peer `i` current and returns what it returns.
  template <class F>
  decltype(auto) In(int i, F&& f) {
    World::Scope scope(peer(i));
    return f();
  }

  void Frame();
  void RunFor(double seconds);
  /// Frames until `done()` holds or `maxSeconds` pass; whether it held.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);
  /// Until `done(i)`, run with peer i's world current, holds on every live peer of `peers`
  /// (every peer when empty).
  bool RunUntilAll(const std::function<bool(int)>& done, double maxSeconds, std::vector<int> peers = {});
  /// The lockstep driver (not stepping when playing through a real server).
  LockstepDriver& driver() { return driver_; }

  /// The peer's process ends: its world stops stepping and its connection goes silent, so the
  /// server notices the loss only by its timeout, as with a crashed phone.
  void Kill(int i);
  /// The peer's network goes away (both ways) while the game goes on running on it.
  void CutConnection(int i, bool cut = true);
  /// The peer's link dies now (both ends hear of it at once) and its device cannot connect for
  /// `offlineSeconds`; the game goes on running on it (the in-process network only).
  void DropLink(int i, double offlineSeconds);

  /// What the room server logged (joins, leaves, refusals).
  const std::vector<std::string>& serverLog() const { return *serverLog_; }

  /// The active scene's name on a peer.
  std::string SceneOf(int i);

 private:
  GameSimSettings settings_;
  std::shared_ptr<net::LocalNetwork> network_;
  std::vector<std::unique_ptr<World>> worlds_;
  std::vector<bool> killed_;
  std::vector<net::LocalNetwork::Lane*> lanes_;  // each peer's side of the in-process network
  std::vector<std::shared_ptr<double>> offlineUntil_;  // each peer's device: no network before
  std::shared_ptr<std::vector<std::string>> serverLog_;
  LockstepDriver driver_;
  std::unique_ptr<RealTimeDriver> realTime_;
  std::shared_ptr<const Content> content_;
};

}  // namespace scramble::sim
