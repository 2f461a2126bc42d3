// `scramble play --autopilot --bots 7 --seed 1` in a window on a display of its own (Xvfb):
// through the lobby, a round and the results, checking each screenshot for what must be on
// screen. Colours come from the pixels; texts from the client's record of what it drew.
#include "ScreenChecks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Shot {
  std::string name;
  nlohmann::json record;
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  std::array<float, 3> Pixel(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[i] / 255.0f, rgb[i + 1] / 255.0f, rgb[i + 2] / 255.0f};
  }
  std::vector<std::string> Texts(const std::string& kind = "") const {
    std::vector<std::string> out;
    for (const auto& t : record["texts"]) {
      if (kind.empty() || t["kind"] == kind) out.push_back(t["text"]);
    }
    return out;
  }
  bool Shows(const std::regex& pattern) const {
    for (const std::string& t : Texts()) {
      if (std::regex_search(t, pattern)) return true;
    }
    return false;
  }
  /// Distinct colours (quantised), to tell a picture from a blank.
  std::size_t Colours() const {
    std::set<int> seen;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3 * 7) seen.insert((rgb[i] >> 4) << 8 | (rgb[i + 1] >> 4) << 4 | (rgb[i + 2] >> 4));
    return seen.size();
  }
};

std::array<float, 3> Rgb(const nlohmann::json& c) { return {c[0].get<float>(), c[1].get<float>(), c[2].get<float>()}; }

/// Same hue and saturation, whatever the light: the angle between the colours as vectors.
float ChromaMatch(std::array<float, 3> a, std::array<float, 3> b) {
  const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const float na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const float nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  return na > 0 && nb > 0 ? dot / (na * nb) : 0;
}
float Saturation(std::array<float, 3> c) {
  const float hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
  return hi > 0 ? (hi - lo) / hi : 0;
}
/// Whether some pixel near (x, y) has the colour's chroma.
bool NearMatch(const Shot& s, float x, float y, std::array<float, 3> colour, int radius) {
  for (int dy = -radius; dy <= radius; dy += 2) {
    for (int dx = -radius; dx <= radius; dx += 2) {
      if (ChromaMatch(s.Pixel(static_cast<int>(x) + dx, static_cast<int>(y) + dy), colour) > 0.995f) return true;
    }
  }
  return false;
}

/// Runs `scramble play` with `arguments` in a window of `width` x `height` on a display of its
/// own, saving its screenshots in a folder named `name`; returns the exit status and the shots.
int PlayAndShoot(const std::string& name, int width, int height, const std::string& arguments, std::string& output,
                 std::vector<Shot>& shots) {
  const fs::path dir = fs::path(SCRAMBLE_SCRATCH) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string log = (dir / "play.log").string();
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // A display of its own: the test runs where no display exists. Under the address sanitizer the
  // X and Mesa libraries' own allocations kept until exit would read as leaks of the client.
  // A person's stored settings, if any are written, stay in the test's folder.
  const std::string command = "XDG_DATA_HOME=" + (dir / "data").string() + " ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 " + size + "x24' " + SCRAMBLE_BINARY +
                              " play " + arguments + " --mute --width " + std::to_string(width) + " --height " +
                              std::to_string(height) + " --screenshot " + (dir / "shots").string() + " > " + log + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(log);
  output.assign(std::istreambuf_iterator<char>(in), {});
  if (!fs::exists(dir / "shots")) return status;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir / "shots")) {
    if (e.path().extension() == ".json") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& json : files) {
    Shot s;
    s.name = name + "/" + json.stem().string();
    std::ifstream(json) >> s.record;
    int channels = 0;
    fs::path png = json;
    png.replace_extension(".png");
    unsigned char* data = stbi_load(png.string().c_str(), &s.width, &s.height, &channels, 3);
    if (!data) continue;
    s.rgb.assign(data, data + static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 3);
    stbi_image_free(data);
    shots.push_back(std::move(s));
  }
  return status;
}

/// What the screen checks find wrong with a shot.
std::vector<std::string> Faults(const Shot& s) {
  using namespace screen_checks;
  std::vector<std::string> all;
  const Picture picture{s.width, s.height, &s.rgb};
  for (auto faults : {Overlaps(s.record), OutsideTheWindow(s.record), LowContrast(s.record, picture), CoverTheAvatar(s.record),
                      PromptButtons(s.record)}) {
    for (std::string& f : faults) all.push_back(s.name + ": " + f);
  }
  return all;
}

class PlayInAWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    exitStatus = PlayAndShoot("play-autopilot", 1280, 720, "--autopilot --watch-ad --bots 7 --seed 1 --quit-after-results", output, shots);
  }

  static std::vector<const Shot*> InScene(const std::string& scene) {
    std::vector<const Shot*> out;
    for (const Shot& s : shots) {
      if (s.record["scene"] == scene) out.push_back(&s);
    }
    return out;
  }

  static inline int exitStatus = -1;
  static inline std::string output;
  static inline std::vector<Shot> shots;
};

TEST_F(PlayInAWindow, RunsThroughLobbyRoundAndResults) {
  ASSERT_EQ(exitStatus, 0) << output;
  EXPECT_FALSE(InScene("MainScene").empty());
  EXPECT_FALSE(InScene("Game").empty());
  EXPECT_FALSE(InScene("Eliminated").empty());
  for (const Shot& s : shots) {
    EXPECT_EQ(s.width, 1280) << s.name;
    EXPECT_EQ(s.height, 720) << s.name;
    if (s.record["scene"] != "Splash") {
      EXPECT_GT(s.Colours(), 8u) << s.name << " is blank";
    }
  }
}

TEST_F(PlayInAWindow, LobbyShowsItsButtonsAndTheRoomFilling) {
  bool findMatch = false, joined = false;
  for (const Shot* s : InScene("MainScene")) {
    for (const std::string& t : s->Texts("button")) findMatch |= t == "FIND MATCH";
    joined |= s->Shows(std::regex("^JOINED [1-8]/30$"));
  }
  EXPECT_TRUE(findMatch) << "no lobby screenshot shows the find-match button";
  EXPECT_TRUE(joined) << "no lobby screenshot shows the room's player count";
}

/// How many of the avatars in view with a colourful skin show that colour at their place, and
/// how many there are.
std::pair<int, int> SkinsShown(const Shot& s) {
  int colourful = 0, shown = 0;
  for (const auto& a : s.record["avatars"]) {
    const auto skin = Rgb(a["color"]);
    if (!a["onScreen"].get<bool>() || Saturation(skin) < 0.4f) continue;
    ++colourful;
    if (NearMatch(s, a["x"], a["y"], skin, 10)) ++shown;
  }
  return {shown, colourful};
}

TEST_F(PlayInAWindow, RoundShowsSkyFloorSkinsAndTheHud) {
  // The round screenshot with the local avatar on the ground that shows the most skins (the
  // panels of the round may cover some of them in others).
  const Shot* round = nullptr;
  int best = -1;
  for (const Shot* s : InScene("Game")) {
    if (!s->record.contains("ground") || s->record["avatars"].size() < 8) continue;
    const auto [shown, colourful] = SkinsShown(*s);
    if (colourful >= 2 && shown * 100 / colourful > best) {
      best = shown * 100 / colourful;
      round = s;
    }
  }
  ASSERT_NE(round, nullptr) << "no round screenshot with the local avatar on the ground and skins in view";
  const Shot& s = *round;
  SCOPED_TRACE(s.name);

  // The sky: where nothing stands, across the top rows (the HUD's few letters aside).
  const auto sky = Rgb(s.record["sky"]);
  int skyPixels = 0, samples = 0;
  for (int x = 4; x < s.width; x += 40, ++samples) {
    const auto p = s.Pixel(x, 3);
    if (std::abs(p[0] - sky[0]) < 0.02f && std::abs(p[1] - sky[1]) < 0.02f && std::abs(p[2] - sky[2]) < 0.02f) ++skyPixels;
  }
  EXPECT_GT(skyPixels, samples / 2) << "the top of the picture is not the sky";

  // The floor under the local avatar, lit and shaded but in its own colour.
  const auto ground = Rgb(s.record["ground"]["color"]);
  EXPECT_TRUE(NearMatch(s, s.record["ground"]["x"], s.record["ground"]["y"], ground, 6)) << "the floor is not drawn where it stands";

  // The skins: the avatars in view with a colourful skin show that colour at their place.
  EXPECT_GE(best, 75) << "only " << best << "% of the colourful skins in view show on screen";

  // The HUD: the qualified count (of the places on a race, of the 8 players on a survival map;
  // which map comes first depends on the pool) and the round timer.
  EXPECT_TRUE(s.Shows(std::regex("^[0-8]/[1-8]$"))) << "no qualified count";
  EXPECT_TRUE(s.Shows(std::regex("^[0-9]{2}:[0-9]{2}$"))) << "no round timer";
  // The other players' name tags.
  EXPECT_GE(s.Texts("name").size(), 3u);
}

TEST_F(PlayInAWindow, BeforeTheRoundThePanelShowsAPictureOfTheMapItself) {
  // The map's picture is drawn from the map: many colours inside its frame, not a blank box.
  const Shot* shown = nullptr;
  nlohmann::json frame;
  for (const Shot* s : InScene("Game")) {
    for (const auto& w : s->record["widgets"]) {
      if (w["object"] == "MapImage" && w["width"].get<float>() > 40 && w["height"].get<float>() > 20) {
        shown = s;
        frame = w;
      }
    }
    if (shown) break;
  }
  ASSERT_NE(shown, nullptr) << "no screenshot of the map's panel";
  SCOPED_TRACE(shown->name);
  std::set<int> colours;
  const int x0 = frame["x"].get<int>(), y0 = frame["y"].get<int>();
  const int x1 = x0 + frame["width"].get<int>(), y1 = y0 + frame["height"].get<int>();
  for (int y = y0 + 2; y < y1 - 2; ++y) {
    for (int x = x0 + 2; x < x1 - 2; ++x) {
      const auto p = shown->Pixel(x, y);
      colours.insert(static_cast<int>(p[0] * 15) << 8 | static_cast<int>(p[1] * 15) << 4 | static_cast<int>(p[2] * 15));
    }
  }
  EXPECT_GE(colours.size(), 6u) << "the map's picture is a blank box";
}

TEST_F(PlayInAWindow, TheFiguresStandBeforeGoAndRunAfterIt) {
  std::set<std::string> actions;
  for (const Shot* s : InScene("Game")) {
    for (const auto& a : s->record["avatars"]) actions.insert(a["action"].get<std::string>());
  }
  EXPECT_TRUE(actions.count("idle")) << "nobody stands still at the start";
  EXPECT_TRUE(actions.count("run")) << "nobody runs in the round";
}

TEST_F(PlayInAWindow, ResultsShowWhoIsLeftAndTheirNames) {
  const auto results = InScene("Eliminated");
  ASSERT_FALSE(results.empty());
  // While the results reveal who is out, a screen counts who is left and names the players on
  // their cubes (a round that nobody survived ends the reveal at "0 LEFT!" and no names).
  const Shot* reveal = nullptr;
  for (const Shot* s : results) {
    std::set<std::string> names;
    for (const std::string& t : s->Texts("name")) names.insert(t);
    if (s->Shows(std::regex("^[0-8] LEFT!$")) && names.size() >= 4) reveal = s;
  }
  ASSERT_NE(reveal, nullptr) << "no results screen counts who is left and names the players on their cubes";
  EXPECT_GT(reveal->record["renderers"].get<int>(), 30) << "the cubes are not drawn";
}

TEST_F(PlayInAWindow, TheRewardedVideoIsDrawnBeforeTheSkinUnlocks) {
  // Shots are taken as an advert comes and goes and as a skin is unlocked.
  int advertFrame = -1, unlockFrame = -1, owned = -1;
  const Shot* advert = nullptr;
  for (const Shot* s : InScene("MainScene")) {
    const int unlocked = s->record["skinsUnlocked"].get<int>();
    if (owned < 0) owned = unlocked;
    if (advertFrame < 0 && s->record.contains("advert") && s->record["advert"]["rewarded"].get<bool>()) {
      advertFrame = s->record["frame"];
      advert = s;
    }
    if (unlockFrame < 0 && unlocked > owned) unlockFrame = s->record["frame"];
  }
  ASSERT_NE(advert, nullptr) << "no screenshot shows the rewarded video";
  ASSERT_GE(unlockFrame, 0) << "no skin was unlocked";
  EXPECT_LT(advertFrame, unlockFrame);
  EXPECT_TRUE(advert->Shows(std::regex("^Reward in [0-9]+ s$"))) << "the video shows no countdown";
  EXPECT_TRUE(screen_checks::Pressable(advert->record, "AdvertClose").empty()) << "the video has no close button";
}

/// Every screen of the match at the reference size: laid out inside the window, nothing the
/// player presses overlapping, every label readable, nothing over the player's avatar but the HUD.
TEST_F(PlayInAWindow, EveryScreenHoldsItsLayout) {
  ASSERT_EQ(exitStatus, 0) << output;
  std::vector<std::string> faults;
  for (const Shot& s : shots) {
    if (s.record["scene"] != "Splash") for (std::string& f : Faults(s)) faults.push_back(std::move(f));
  }
  std::string first;
  for (std::size_t i = 0; i < faults.size() && i < 25; ++i) first += faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << first;
}

/// The same at the smallest and a large window size (into the first round), and the level
/// select at all three sizes.
TEST(WindowSizes, ScreensHoldAtTheSmallestAndALargeWindowAndTheLevelSelectAtEach) {
  std::vector<std::string> faults;
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{640, 360}, {2560, 1440}}) {
    std::string log;
    std::vector<Shot> sized;
    const std::string name = "play-" + std::to_string(width);
    // Into the first round, with the avatar under the player's control.
    ASSERT_EQ(PlayAndShoot(name, width, height, "--autopilot --bots 3 --seed 1 --quit-after 38 --screenshot-every 4", log, sized), 0) << log;
    bool round = false;
    for (const Shot& s : sized) {
      EXPECT_EQ(s.width, width);
      round |= s.record["scene"] == "Game";
      if (s.record["scene"] != "Splash") for (std::string& f : Faults(s)) faults.push_back(std::move(f));
    }
    EXPECT_TRUE(round) << name << " never reached a round";
  }
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{640, 360}, {1280, 720}, {2560, 1440}}) {
    std::string log;
    std::vector<Shot> levels;
    const std::string name = "levels-" + std::to_string(width);
    ASSERT_EQ(PlayAndShoot(name, width, height, "--autopilot --bots 0 --scene LevelSelect --quit-after 1.2", log, levels), 0) << log;
    ASSERT_FALSE(levels.empty()) << log;
    const Shot& s = levels.back();
    for (const char* button : {"Level1", "NextPageButton", "BackButton"}) {
      for (std::string& f : screen_checks::Pressable(s.record, button)) faults.push_back(name + ": " + f);
    }
    for (std::string& f : Faults(s)) faults.push_back(std::move(f));
  }
  std::string first;
  for (std::size_t i = 0; i < faults.size() && i < 25; ++i) first += faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << first;
}

TEST(PlayOnAServer, ADeadAddressIsNamedWithTheReasonOnScreenAndOnStandardError) {
  // A port where nothing listens: taken from the system and given back.
  const int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &length), 0);
  ::close(sock);
  const std::string address = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  std::string log;
  std::vector<Shot> shots;
  // The connect time-out is 15 s of the session's clock, which is the wall clock here.
  ASSERT_EQ(PlayAndShoot("play-dead-server", 640, 360, "--server " + address + " --quit-after 18 --screenshot-every 1", log, shots), 0) << log;
  const std::regex said("Cannot reach the server at " + std::regex_replace(address, std::regex("\\."), "\\.") + ": ");
  EXPECT_TRUE(std::regex_search(log, said)) << log;
  bool shown = false;
  for (const Shot& s : shots) shown |= s.Shows(said);
  EXPECT_TRUE(shown) << "no screenshot shows the notice";
}

TEST(PlayOnAServer, ALostLinkSaysReconnectingUntilThePlayerIsBackInItsRoom) {
  const fs::path dir = fs::path(SCRAMBLE_SCRATCH) / "play-reconnecting-server";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string serverLog = (dir / "server.log").string();
  const pid_t server = fork();
  if (server == 0) {
    const int fd = open(serverLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    execl(SCRAMBLE_BINARY, SCRAMBLE_BINARY, "server", "--port", "0", "--workers", "1", "--stats-every", "0",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(server, 0);
  auto serverSays = [&](const std::regex& pattern, std::smatch* found = nullptr) {
    std::ifstream in(serverLog);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    std::smatch m;
    const bool said = std::regex_search(text, m, pattern);
    if (said && found) *found = m;
    return said;
  };
  auto waitFor = [](double seconds, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end && !done()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
  };
  std::smatch port;
  const bool listening = waitFor(20, [&] { return serverSays(std::regex("on UDP port (\\d+)"), &port); });
  const std::string address = listening ? "127.0.0.1:" + port[1].str() : "";
  std::string log;
  std::vector<Shot> shots;
  int status = -1;
  std::thread play;
  bool inRoom = false;
  if (listening) {
    play = std::thread([&] {
      status = PlayAndShoot("play-reconnecting", 640, 360,
                            "--server " + address + " --autopilot --bots 1 --seed 1 --quit-after 34 --screenshot-every 1", log,
                            shots);
    });
    // Once the player waits in its room, the server falls silent for longer than the client
    // waits for a word from it, then comes back.
    inRoom = waitFor(25, [&] { return serverSays(std::regex("created room")); });
    if (inRoom) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      kill(server, SIGSTOP);
      std::this_thread::sleep_for(std::chrono::seconds(9));
      kill(server, SIGCONT);
    }
    play.join();
  }
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  ASSERT_TRUE(listening) << "the server did not start";
  ASSERT_TRUE(inRoom) << "the player never entered a room:\n" << log;
  ASSERT_EQ(status, 0) << log;
  const std::regex reconnecting("^Reconnecting\xe2\x80\xa6$");
  std::size_t first = shots.size();
  for (std::size_t i = 0; i < shots.size() && first == shots.size(); ++i) {
    if (shots[i].Shows(reconnecting)) first = i;
  }
  ASSERT_LT(first, shots.size()) << "no screenshot shows the notice:\n" << log;
  bool goneAfter = false;
  for (std::size_t i = first + 1; i < shots.size(); ++i) goneAfter |= !shots[i].Shows(reconnecting);
  EXPECT_TRUE(goneAfter) << "the notice stayed after the player was back";
  EXPECT_NE(log.find("scramble: Reconnecting\xe2\x80\xa6"), std::string::npos) << log;
  EXPECT_TRUE(serverSays(std::regex("resumed over a new connection"))) << "the player did not take its place back";
  EXPECT_EQ(log.find("back to the lobby"), std::string::npos) << log;
}

TEST(PlayWithSound, WithoutASoundCardTheClientSaysSoOnceAndPlaysOn) {
  const fs::path log = fs::path(SCRAMBLE_SCRATCH) / "play-sound.log";
  const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 640x360x24' ") +
                              SCRAMBLE_BINARY + " play --autopilot --bots 1 --seed 1 --quit-after 3 --width 640 --height 360 > " +
                              log.string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto silent = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("no audio device") != std::string::npos; });
  if (silent == 0) GTEST_SKIP() << "this machine has a sound device";
  EXPECT_EQ(silent, 1);
  EXPECT_EQ(lines.size(), 1u) << "the audio libraries' own complaints reached the terminal";
}

}  // namespace
