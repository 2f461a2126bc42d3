#pragma once
/// `GameSim`: many peers of the real game side by side in one process, on one in-process room
/// server, stepped in lockstep. Each peer is a world with the game's content, its own memory
/// preference store and its own seed; all talk through one `LocalNetwork` whose latency,
/// jitter and loss are settings. The same settings give the same run.
///
/// Used by the game's tests (drive peers by hand, read their objects) and by `scramble sim`
/// (bots on every peer).

#include "net/LocalNetwork.h"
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
  std::uint64_t seed = 1;
  net::LinkSettings link{0.03, 0.005, 0, 0};
  float frameTime = 0.02f;       ///< one fixed step per frame
  std::string region = "us";
  /// The scenes and templates; the game's own when null.
  std::shared_ptr<const Content> content;
  /// The scene every peer starts in; "" leaves the peers without a scene.
  std::string startScene = "MainScene";
  bool echoLogs = false;         ///< print every peer's log to standard error
  int echoPeer = -1;             ///< print this one peer's log to standard error
  /// Play through this connector (a real server over ENet) instead of the in-process network;
  /// the peers then run on the wall clock.
  std::shared_ptr<net::ClientConnector> connector;
};

class GameSim {
 public:
  explicit GameSim(GameSimSettings settings);
  ~GameSim();
  GameSim(const GameSim&) = delete;
  GameSim& operator=(const GameSim&) = delete;

  int peerCount() const { return static_cast<int>(worlds_.size()); }
  World& peer(int i) { return *worlds_.at(i); }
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
  auto In(int i, F&& f) {
    World::Scope scope(peer(i));
    return f();
  }

  void Frame();
  void RunFor(double seconds);
  /// Frames until `done()` holds or `maxSeconds` pass; whether it held.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);
  /// Until `done(i)` holds on every live peer.
  bool RunUntilAll(const std::function<bool(int)>& done, double maxSeconds);

  /// The peer's process ends: its world stops stepping and its connection goes silent, so the
  /// server notices the loss only by its timeout, as with a crashed phone.
  void Kill(int i);
  /// The peer's network goes away (both ways) while the game goes on running on it.
  void CutConnection(int i, bool cut = true);

  /// What the room server logged (joins, leaves, refusals).
  const std::vector<std::string>& serverLog() const { return *serverLog_; }

  /// The active scene's name on a peer.
  std::string SceneOf(int i);

 private:
  GameSimSettings settings_;
  std::shared_ptr<net::LocalNetwork> network_;
  std::vector<std::unique_ptr<World>> worlds_;
  std::vector<bool> killed_;
  std::vector<std::shared_ptr<std::vector<net::ConnectionId>>> connections_;
  std::shared_ptr<std::vector<std::string>> serverLog_;
  LockstepDriver driver_;
  std::unique_ptr<RealTimeDriver> realTime_;
};

}  // namespace scramble::sim
