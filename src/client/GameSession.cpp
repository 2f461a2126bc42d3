#include "client/GameSession.h"

#include "bots/BotPlayer.h"
#include "client/ShellNotices.h"
#include "net/server/DeploymentSettings.h"
#include "net/server/EnetTransport.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/room.h"
#include "net/client/RoomClient.h"
#include "runtime/random/SystemRandom.h"
#include "runtime/http/HttpService.h"
#include "runtime/prefs/SqlitePrefsStore.h"
#include "sim/GameSim.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace scramble::client {

namespace {

constexpr std::array<const char*, 30> kBotNames = {
    "Ada", "Bo", "Cleo", "Dex", "Eli", "Fay", "Gus", "Hana", "Ivo", "Juno",
    "Kai", "Lua", "Milo", "Nia", "Otto", "Pia", "Quin", "Rex", "Sol", "Tess",
    "Uma", "Vik", "Wren", "Xan", "Yara", "Zed", "Abe", "Bea", "Cy", "Dot"};

/// A bot waits this long for the player to be in a room before it looks for a match itself.
constexpr float kBotPatience = 1e9f;
/// The catch-up of one drawn frame is at most this many lockstep frames: a stall (a dragged
/// window) slows the match down rather than running it in a burst.
constexpr int kMaxCatchUpFrames = 6;
/// The player's choice of how well the bots play, in the player's preference store.
constexpr const char* kBotSkillKey = "BotSkill";

bots::BotPlayer& AddBot(World& world, std::string nickname, float findMatchDelay) {
  World::Scope scope(world);
  Object& root = Object::Create("BotPeer");
  KeepAcrossLoads(&root);
  auto& bot = root.AddComponent<bots::BotPlayer>();
  bot.nickname = std::move(nickname);
  bot.findMatchDelay = findMatchDelay;
  bot.matchesToPlay = 1 << 20;  // keeps looking for matches, as a player who stays would
  return bot;
}

}  // namespace

GameSession::GameSession(const SessionOptions& options, std::string& error) : options_(options) {
  sim::GameSimSettings settings;
  settings.seed = options.seed ? *options.seed : SystemRandomU64();
  settings.systemGuids = !options.seed;
  settings.startScene = options.startScene;
  settings.echoPeer = options.echoLog ? 0 : -1;
  settings.frameTime = options.autopilot ? kAutopilotFrame : kRealTimeFrame;
  if (!options.server.empty()) {
    auto addresses = net::ParseAddressList(options.server, error);
    if (!addresses) {
      error = "--server " + options.server + ": " + error;
      return;
    }
    settings.connector = net::SpreadingConnector("us", std::move(*addresses));
    settings.peers = 1;
  } else if (options.deployment && !options.deployment->roomService.regions.empty()) {
    std::map<std::string, net::RegionAddress> regions;
    for (const auto& [code, text] : options.deployment->roomService.regions) {
      auto address = net::ParseAddress(text, error);
      if (!address) {
        error = "roomService.regions." + code + " \"" + text + "\": " + error;
        return;
      }
      regions[code] = *address;
    }
    settings.connector = std::make_shared<net::EnetConnector>(regions);
    settings.peers = 1;
  } else {
    settings.peers = 1 + std::max(0, options.bots);
  }
  if (!options.prefsPath.empty()) {
    const std::string path = options.prefsPath;
    settings.prefsFor = [path](int peer) -> std::unique_ptr<PrefsStore> {
      if (peer != 0) return nullptr;
      return SqlitePrefsStore::Open(path, [](const std::string& line) {
        std::fprintf(stderr, "preferences: %s\n", line.c_str());
      });
    };
  }
  if (options.deployment) {
    // Before the start scene loads (at the first frame), so that its online services are
    // placed with the deployment's addresses.
    const Deployment deployment = *options.deployment;
    settings.setUpPeer = [deployment](int peer) {
      if (peer != 0) return;
      Deployment::Set(deployment);
      if (!deployment.roomService.appVersion.empty()) {
        auto& client = World::Current().Service<net::RoomClient>();
        AppSettings app = client.storedSettings();
        app.appVersion = deployment.roomService.appVersion;
        client.SetStoredSettings(app);
      }
    };
  }
  sim_ = std::make_unique<sim::GameSim>(settings);

  {
    World::Scope scope(player());
    Object& shell = Object::Create("Shell");
    KeepAcrossLoads(&shell);
    shell.AddComponent<ShellNotices>().serverAddress = options.server;
  }
  bots::BotSkill::Level level = bots::BotSkill::Level::Easy;
  {
    World::Scope scope(player());
    if (!options.name.empty()) PlayerPrefs::SetString("Nickname", options.name);
    if (!options.botSkill.empty()) PlayerPrefs::SetString(kBotSkillKey, options.botSkill);
    // A new player meets easy bots until it asks for others.
    level = bots::BotSkill::ParseLevel(PlayerPrefs::GetString(kBotSkillKey)).value_or(bots::BotSkill::Level::Easy);
  }
  if (options.autopilot) {
    // The party of `scramble sim`: the player's bot makes the room, the others join in turn.
    bots::BotPlayer& pilot = AddBot(player(), options.name.empty() ? "Player" : options.name, 0.5f);
    pilot.matchesToPlay = std::max(1, options.matches);
    if (options.watchSkinVideo) {
      pilot.skinVideoChance = 1;
      pilot.skipVideoChance = 0;
    }
  }
  for (int i = 1; i < peerCount(); ++i) {
    const float delay = options.autopilot ? 1.5f + 0.1f * static_cast<float>(i) : kBotPatience;
    AddBot(peer(i), std::string(kBotNames[(i - 1) % kBotNames.size()]) + "Bot", delay).skillLevel = level;
  }
}

GameSession::~GameSession() = default;

World& GameSession::player() { return sim_->peer(0); }
int GameSession::peerCount() const { return sim_->peerCount(); }
World& GameSession::peer(int i) { return sim_->peer(i); }
double GameSession::time() const { return sim_->time(); }
std::string GameSession::scene() { return sim_->SceneOf(0); }
bool GameSession::quitRequested() {
  if (player().quitRequested()) return true;
  if (!options_.autopilot) return false;
  // The autopilot has played its matches: the window closes a moment after the lobby is back.
  const bool done = scene() == "MainScene" && sim_->In(0, [&] {
    const auto* pilot = FindObjectOfType<bots::BotPlayer>();
    return pilot && pilot->matchesStarted() >= std::max(1, options_.matches) && !Room::InRoom();
  });
  if (!done) {
    doneSince_ = -1;
    return false;
  }
  if (doneSince_ < 0) doneSince_ = time();
  return time() - doneSince_ > 2;
}

void GameSession::Close(double maxWaitSeconds) {
  World& world = player();
  if (!world.quitRequested()) {
    World::Scope scope(world);
    world.Quit();
  }
  HttpService& http = HttpService::Of(world);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxWaitSeconds);
  while (true) {
    std::size_t left = 0;
    {
      World::Scope scope(world);
      left = http.AdvanceWhileClosing();
    }
    if (left == 0 || std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void GameSession::LetBotsFollow() {
  // A person finds a match when they like: the bots press "find match" once the player's room
  // is there, one after the other, well within the room's wait before it closes.
  const bool inRoom = sim_->In(0, [] { return Room::InRoom(); });
  if (inRoom == botsSent_) return;
  botsSent_ = inRoom;
  for (int i = 1; i < peerCount(); ++i) {
    sim_->In(i, [&] {
      for (auto* bot : FindObjectsOfType<bots::BotPlayer>()) {
        bot->findMatchDelay = inRoom ? 0.2f + 0.08f * static_cast<float>(i) : kBotPatience;
      }
    });
  }
}

void GameSession::Advance(double realSeconds) {
  if (options_.autopilot) {
    sim_->Frame();
    return;
  }
  if (sim_->realTime()) {
    sim_->Frame();
    return;
  }
  LetBotsFollow();
  behind_ += realSeconds;
  int frames = 0;
  while (behind_ >= kRealTimeFrame - 1e-6 && frames < kMaxCatchUpFrames) {  // 1/60 as a double is a hair below the float
    sim_->Frame();
    behind_ -= kRealTimeFrame;
    ++frames;
  }
  if (frames == kMaxCatchUpFrames) behind_ = 0;
}

}  // namespace scramble::client
