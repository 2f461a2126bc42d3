#pragma once
/// `GameSession`: the worlds behind the window. Peer 0 is the person at the keyboard (or the
/// autopilot); with no server the other peers are bots on an embedded room service, all in one
/// process; with a server, peer 0 alone connects to it over UDP.
///
/// Clocks: with `autopilot` every call to `Advance` runs exactly one simulated frame of
/// `kAutopilotFrame` seconds, so a run is the same match for the same seed however fast the
/// machine draws. Otherwise the session follows the wall clock: the embedded service's worlds
/// step in lockstep frames of `kRealTimeFrame` until they have caught up with the real time
/// passed, and a networked peer steps by the real time since its previous frame.

#include "client/WindowContent.h"
#include "platform/deployment.h"
#include "platform/engine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scramble::sim {
class GameSim;
}

namespace scramble::client {

struct SessionOptions {
  std::string name;          ///< nickname to store for the player; "" keeps the stored one
  int bots = 29;             ///< bots of the local match
  /// The seed of every world's random numbers (room names, the device's user id, the bots'
  /// choices): the same match for the same seed. None: one from the operating system, and
  /// account identifiers from it too, as an installed game has them.
  std::optional<std::uint64_t> seed;
  std::string server;        ///< "HOST:PORT" of a running room server; "" for the local match
  bool autopilot = false;    ///< a bot drives peer 0 and time is simulated
  std::string prefsPath;     ///< the player's preference file; "" for an in-memory store
  bool echoLog = false;      ///< print the player's log lines to standard error
  /// How well the local match's bots play ("easy", "normal", "hard"); stored for next time.
  /// "": the stored choice, easy at first.
  std::string botSkill;
  int matches = 1;           ///< matches the autopilot plays before the window closes
  bool watchSkinVideo = false;  ///< the autopilot watches a rewarded video for a skin before its match
  std::string startScene = "Splash";  ///< the scene every peer starts in
  /// The deployment the player's world plays in (a settings file): its online addresses,
  /// request time-outs and, unless `server` is given, its room servers by region. None: the
  /// defaults, a room service of the session's own.
  std::optional<Deployment> deployment;
};

class GameSession : public WindowContent {
 public:
  static constexpr float kAutopilotFrame = 0.02f;
  static constexpr float kRealTimeFrame = 1.0f / 60.0f;

  /// Builds the worlds; `error` is set (and the session unusable) on a bad server address.
  GameSession(const SessionOptions& options, std::string& error);
  ~GameSession() override;
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  /// The player's world.
  World& player();
  int peerCount() const;
  World& peer(int i);

  /// Advances the match: one simulated frame (autopilot) or up to the wall clock.
  /// `realSeconds` is the real time since the previous call.
  void Advance(double realSeconds) override;
  /// Seconds of the session's clock (simulated under the autopilot).
  double time() const override;
  /// The player's active scene.
  std::string scene() override;
  bool quitRequested() override;
  /// The player is leaving (the game quit, or the window is closing): the player's world quits
  /// if it has not (its components send what they send on quitting, "offline" among them), and
  /// its requests in flight get up to `maxWaitSeconds` of wall-clock time to go out.
  void Close(double maxWaitSeconds) override;

  World& shown() override { return player(); }
  bool playable() const override { return true; }

 private:
  void LetBotsFollow();

  SessionOptions options_;
  std::unique_ptr<sim::GameSim> sim_;
  double behind_ = 0;       // real time not yet simulated (real-time local play)
  bool botsSent_ = false;
  double doneSince_ = -1;   // the autopilot's last match over, back in the lobby since then
};

}  // namespace scramble::client
