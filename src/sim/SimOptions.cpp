#include "sim/SimOptions.h"

#include <charconv>

namespace scramble::sim {

std::optional<Fault> ParseFault(std::string_view text, Fault::Kind kind, int players, std::string& error) {
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= text.size()) {
    error = "expected PEER@SECONDS, got \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  Fault f;
  f.kind = kind;
  std::string_view peer = text.substr(0, at);
  std::string_view seconds = text.substr(at + 1);
  auto [p, pe] = std::from_chars(peer.data(), peer.data() + peer.size(), f.peer);
  if (pe != std::errc() || p != peer.data() + peer.size()) {
    error = "peer \"" + std::string(peer) + "\" is not a number";
    return std::nullopt;
  }
  // from_chars for double is in libstdc++ 11+.
  auto [s, se] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), f.seconds);
  if (se != std::errc() || s != seconds.data() + seconds.size() || !(f.seconds >= 0)) {
    error = "seconds \"" + std::string(seconds) + "\" is not a time of 0 or more";
    return std::nullopt;
  }
  if (f.peer < 0 || f.peer >= players) {
    error = "peer " + std::to_string(f.peer) + " does not exist (peers are 0 to " + std::to_string(players - 1) + ")";
    return std::nullopt;
  }
  return f;
}

std::string Validate(const SimOptions& o) {
  if (o.players < 1 || o.players > 30) return "--players must be from 1 to 30";
  if (o.latencyMs < 0 || o.latencyMs > 5000) return "--latency must be from 0 to 5000 ms";
  if (o.jitterMs < 0 || o.jitterMs > 5000) return "--jitter must be from 0 to 5000 ms";
  if (!(o.loss >= 0 && o.loss < 1)) return "--loss must be at least 0 and below 1";
  if (!o.server.empty()) {
    const std::size_t colon = o.server.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= o.server.size()) return "--server must be HOST:PORT";
  }
  return {};
}

}  // namespace scramble::sim
