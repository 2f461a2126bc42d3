/*
 * Runs a number of bot players in one simulation against a running room server. Option parsing
 * fills a BotOptions, the callback checks the nickname prefix and RunBots does the rest: it parses
 * the addresses, makes one peer per bot, puts a BotPlayer into each and steps frames until the
 * bots have had their matches. Code that creates a peer's objects or asks about its room runs
 * inside sim.In for that peer. A non-zero result leaves through CLI::RuntimeError, since the
 * callback itself returns nothing.
 */
#include "apps/BotCommand.h"

#include "bots/BotPlayer.h"
#include "net/server/DeploymentSettings.h"
#include "net/server/EnetTransport.h"
#include "platform/nickname.h"
#include "platform/room.h"
#include "platform/utf8.h"
#include "runtime/random/SystemRandom.h"
#include "sim/GameSim.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>

namespace scramble::apps {

namespace {

struct BotOptions {
  std::string server;
  int count = 1;
  int matches = 0;  // 0: forever
  // Optional rather than defaulted to 0, so that 0 is a seed like any other.
  std::optional<std::uint64_t> seed;  // none: from the operating system
  std::string prefix = "Bot";
  std::string skill = "normal";
};

int RunBots(const BotOptions& options) {
  std::string error;
  auto addresses = net::ParseAddressList(options.server, error);
  if (!addresses) {
    std::fprintf(stderr, "scramble bot: --server %s: %s\n", options.server.c_str(), error.c_str());
    return 2;
  }
  sim::GameSimSettings settings;
  settings.peers = options.count;
  // Without a seed every process differs from the others: its user ids, room names and
  // account identifiers.
  settings.seed = options.seed ? *options.seed : SystemRandomU64();
  settings.systemGuids = !options.seed;
  settings.startScene = "Splash";
  settings.frameTime = 1.0f / 30.0f;
  settings.connector = net::SpreadingConnector("us", *addresses);
  sim::GameSim sim(settings);

  std::vector<Ref<bots::BotPlayer>> players;
  for (int i = 0; i < sim.peerCount(); ++i) {
    // Object::Create and Room::InRoom take no peer, so In(i, ...) is what names the one they act
    // on. players[i] then belongs to peer i, as the loops below rely on.
    sim.In(i, [&] {
      Object& root = Object::Create("BotPeer");
      KeepAcrossLoads(&root);
      auto& bot = root.AddComponent<bots::BotPlayer>();
      bot.nickname = nickname::Numbered(options.prefix, static_cast<unsigned>(i + 1));
      bot.skillLevel = bots::BotSkill::ParseLevel(options.skill).value_or(bots::BotSkill::Level::Normal);
      // 1 << 30, about a billion, stands for endless here; done() does not end the loop in that
      // case either.
      bot.matchesToPlay = options.matches > 0 ? options.matches : 1 << 30;
      players.emplace_back(&bot);
    });
  }
  std::printf("scramble bot: %d bots on %s\n", options.count, options.server.c_str());
  std::fflush(stdout);

  std::vector<std::string> scenes(static_cast<std::size_t>(sim.peerCount()));
  // A started match may still be running, so the count alone is not enough: each bot must also be
  // back in MainScene and out of its room. A bot whose object is gone keeps this false.
  auto done = [&] {
    if (options.matches <= 0) return false;
    for (int i = 0; i < sim.peerCount(); ++i) {
      const bots::BotPlayer* bot = players[static_cast<std::size_t>(i)].get();
      if (!bot || bot->matchesStarted() < options.matches) return false;
      if (sim.SceneOf(i) != "MainScene" || sim.In(i, [] { return Room::InRoom(); })) return false;
    }
    return true;
  };
  while (!done()) {
    sim.Frame();
    for (int i = 0; i < sim.peerCount(); ++i) {
      const std::string scene = sim.SceneOf(i);
      // Only changes are printed; otherwise 200 bots would write 200 lines a frame.
      if (scene == scenes[static_cast<std::size_t>(i)]) continue;
      scenes[static_cast<std::size_t>(i)] = scene;
      if (const bots::BotPlayer* bot = players[static_cast<std::size_t>(i)].get()) {
        std::printf("[%7.1fs] %s: %s\n", sim.time(), bot->nickname.c_str(), scene.c_str());
        // A pipe or file buffers stdout in blocks, and with matches at 0 the loop has no end after
        // which it would be flushed.
        std::fflush(stdout);
      }
    }
  }
  std::printf("scramble bot: every bot played %d match(es)\n", options.matches);
  return 0;
}

}  // namespace

void AddBotCommand(CLI::App& app) {
  auto options = std::make_shared<BotOptions>();
  CLI::App* bot = app.add_subcommand("bot", "Bot players on a running server that keep looking for matches");
  bot->add_option("--server", options->server, "The room server, HOST:PORT, or a region's HOST:PORT,HOST:PORT,...")->required();
  bot->add_option("--count", options->count, "How many bots")->check(CLI::Range(1, 200))->capture_default_str();
  bot->add_option("--matches", options->matches, "Matches each bot plays before it stops (0: forever)")->capture_default_str();
  bot->add_option("--seed", options->seed, "Seed of the bots' choices: the same choices for the same seed (default: one from the system)");
  bot->add_option("--bot-skill", options->skill, "easy, normal or hard: how well the bots play")
      ->check(CLI::IsMember({"easy", "normal", "hard"}))
      ->capture_default_str();
  bot->add_option("--prefix", options->prefix, "Nickname prefix (nicknames are the prefix and a number)")->capture_default_str();
  bot->callback([options] {
    // A longer prefix is cut to the nickname's length; bytes that are no text are refused.
    const std::string cut(utf8::Prefix(options->prefix, nickname::kMaxCharacters));
    // An empty answer means the prefix is fine; otherwise it holds the reason, and the throw
    // refuses the option before any peer exists.
    if (const std::string_view why = nickname::FormProblem(cut); !why.empty()) {
      throw CLI::ValidationError("--prefix", "not the start of a nickname (" + std::string(why) + ")");
    }
    const int code = RunBots(*options);
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace scramble::apps
