#pragma once
/// The account and leaderboard service of a simulated match.
///
/// Embedded (the default): one backend core on an in-memory database, reached by every peer
/// through the in-process HTTP handler. Requests complete at simulated times drawn from each
/// peer's own latency stream and the core reads the simulation's clock, so a match is the same
/// for its seed. With a URL: a running `scramble backend`, reached over real HTTP (then timing
/// is real and runs are not byte-identical). With several URLs ("URL,URL"), instances of one
/// service on one database: the peers are spread over them in turn, as clients behind one name
/// would be.
///
/// `Attach` sets every peer's deployment addresses and HTTP transport before its first frame;
/// `Top` asks the service for its leaderboard after the match.

#include "backend/BackendCore.h"
#include "sim/GameSim.h"
#include "sim/SimOptions.h"

#include <memory>
#include <optional>
#include <string>

namespace scramble::sim {

/// The nicknames of the `count` peers after `peer`, wrapping round (never `peer`'s own slot):
/// whom a bot looks up as its friends.
std::vector<std::string> NextNicknames(const SimOptions& options, int peer, int count);

class SimBackend {
 public:
  /// `url` "" for the embedded service; else its base address ("http://127.0.0.1:8080/"), or
  /// several separated by commas.
  SimBackend(std::string url, std::uint64_t seed);
  ~SimBackend();

  /// Points every peer of `sim` at the service. Registers the backend as the one of `sim`.
  void Attach(GameSim& sim);
  /// The backend attached to `sim`, if any.
  static SimBackend* Of(const GameSim& sim);

  /// The leaderboard fetch answer for the top `amount` ("success;1-AdaBot-1;..."), or an
  /// error text when the service cannot be reached.
  std::string Top(int amount);
  bool embedded() const { return urls_.empty(); }
  /// The base addresses, separated by commas.
  std::string url() const;

  /// Whether `url` is an http base address, or several separated by commas; the error otherwise.
  static std::optional<std::string> CheckUrl(const std::string& url);

 private:
  std::vector<std::string> urls_;
  std::uint64_t seed_;
  std::unique_ptr<backend::BackendCore> core_;
  const GameSim* sim_ = nullptr;
  double now_ = 0;  // the embedded core's clock: the latest simulated time a peer handed it
};

}  // namespace scramble::sim
