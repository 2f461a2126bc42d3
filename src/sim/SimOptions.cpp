/*
 * Turns the text options of a simulated match into values and checks them before a run. ParseFault
 * reads one fault and reports a problem through its error text, while Validate checks a filled
 * SimOptions and returns the first problem it finds. NicknameOf supplies a name for each peer,
 * from the given list or from the built-in one. Nothing here keeps state between calls.
 */
#include "sim/SimOptions.h"

#include "bots/BotSteering.h"
#include "platform/nickname.h"
#include "platform/utf8.h"

#include <array>
#include <charconv>

namespace scramble::sim {

namespace {
// As many names as Validate allows players, so two peers without a given nickname never share a
// default one.
constexpr std::array<const char*, 30> kBotNames = {
    "Ada", "Bo", "Cleo", "Dex", "Eli", "Fay", "Gus", "Hana", "Ivo", "Juno",
    "Kai", "Lua", "Milo", "Nia", "Otto", "Pia", "Quin", "Rex", "Sol", "Tess",
    "Uma", "Vik", "Wren", "Xan", "Yara", "Zed", "Abe", "Bea", "Cy", "Dot"};
}  // namespace

// The default goes by the peer's own index, not by its place among the unnamed: with two nicknames
// given, peer 2 is "CleoBot", not "AdaBot".
std::string NicknameOf(const SimOptions& options, int peer) {
  if (peer >= 0 && peer < static_cast<int>(options.nicknames.size())) return options.nicknames[static_cast<std::size_t>(peer)];
  return std::string(kBotNames[static_cast<std::size_t>(peer) % kBotNames.size()]) + "Bot";
}

// The result has at least one part: "" gives one empty part, and "a," gives "a" and an empty one.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

// Cuts a drop's duration off the end first, so that the rest parses alike for every kind: "5@60+3"
// leaves duration 3 and "5@60", then peer 5 and 60 seconds.
std::optional<Fault> ParseFault(std::string_view text, Fault::Kind kind, int players, std::string& error) {
  Fault f;
  f.kind = kind;
  if (kind == Fault::Kind::Drop) {
    // The last plus is the separator, since a time may hold one in its exponent: "1@1e+2+3" is 100
    // seconds with a duration of 3.
    const std::size_t plus = text.rfind('+');
    if (plus == std::string_view::npos || plus + 1 >= text.size()) {
      error = "expected PEER@SECONDS+DURATION, got \"" + std::string(text) + "\"";
      return std::nullopt;
    }
    std::string_view duration = text.substr(plus + 1);
    auto [d, de] = std::from_chars(duration.data(), duration.data() + duration.size(), f.duration);
    // The end pointer must reach the end of the text, which refuses "3s". The negated comparison
    // also refuses NaN, which from_chars can read and which a plain "< 0" would let through.
    if (de != std::errc() || d != duration.data() + duration.size() || !(f.duration >= 0) || f.duration > 3600) {
      error = "duration \"" + std::string(duration) + "\" is not a time from 0 to 3600 s";
      return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= text.size()) {
    error = "expected PEER@SECONDS, got \"" + std::string(text) + "\"";
    return std::nullopt;
  }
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
  // A negative number such as "-1" parses well above and is refused only here.
  if (f.peer < 0 || f.peer >= players) {
    error = "peer " + std::to_string(f.peer) + " does not exist (peers are 0 to " + std::to_string(players - 1) + ")";
    return std::nullopt;
  }
  return f;
}

// The player count comes first because the limits for friends, beginner and nicknames depend on
// it.
std::string Validate(const SimOptions& o) {
  if (o.players < 1 || o.players > 30) return "--players must be from 1 to 30";
  if (o.friends < 0 || o.friends > o.players) return "--friends must be from 0 to the number of players";
  if (o.beginner < -1 || o.beginner >= o.players) return "--beginner must name a peer, 0 to players - 1";
  if (!bots::BotSkill::ParseLevel(o.botSkill)) return "--bot-skill must be easy, normal or hard";
  if (o.latencyMs < 0 || o.latencyMs > 5000) return "--latency must be from 0 to 5000 ms";
  if (o.jitterMs < 0 || o.jitterMs > 5000) return "--jitter must be from 0 to 5000 ms";
  // Written as a negation so that NaN fails too.
  if (!(o.loss >= 0 && o.loss < 1)) return "--loss must be at least 0 and below 1";
  if (static_cast<int>(o.nicknames.size()) > o.players) return "--nicknames names more peers than --players";
  for (const std::string& name : o.nicknames) {
    // What the nickname panel takes, and no more: the name is shown, sent and reported as is.
    if (const std::string_view why = nickname::Problem(name); !why.empty()) {
      return "--nicknames: \"" + utf8::Sanitize(name) + "\" is not a nickname (" + std::string(why) + ")";
    }
  }
  // The bound includes the size itself, so a trailing comma yields one last empty part, which is
  // refused. Without a comma at the end, start becomes size + 1 and the loop stops.
  for (std::size_t start = 0; !o.backend.empty() && start <= o.backend.size();) {
    std::size_t comma = o.backend.find(',', start);
    if (comma == std::string::npos) comma = o.backend.size();
    const std::string url = o.backend.substr(start, comma - start);
    if (!(url.starts_with("http://") || url.starts_with("https://"))) {
      return "--backend must be an http:// or https:// address, or several separated by commas";
    }
    start = comma + 1;
  }
  if (!o.server.empty()) {
    std::string_view rest = o.server;
    while (true) {
      // Without a comma, find returns npos and substr takes all that is left; equal sizes below
      // then mark the last entry. For "a:1,b:2" the first pass takes "a:1" and removes 4
      // characters.
      const std::string_view one = rest.substr(0, rest.find(','));
      // The last colon splits off the port, so a host may itself contain colons. The port only has
      // to be present; its digits are not checked here.
      const std::size_t colon = one.rfind(':');
      if (colon == std::string::npos || colon == 0 || colon + 1 >= one.size()) {
        return "--server must be HOST:PORT (or a region's HOST:PORT,HOST:PORT,...)";
      }
      if (one.size() == rest.size()) break;
      rest.remove_prefix(one.size() + 1);
    }
  }
  return {};
}

}  // namespace scramble::sim
