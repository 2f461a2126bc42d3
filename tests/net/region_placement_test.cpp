// Where new rooms go, for both directories: two workers (one process's two workers in memory, or
// two nodes of one worker each sharing a Redis started here). A new room goes to the worker
// that seats the fewest players, unless the one asked is within the slack of it; seats held only
// by redirect tokens are no load, and a draining node takes no new rooms.

#include "RegionProcess.h"
#include "net/server/InProcessDirectory.h"
#include "net/server/RedisDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace scramble::net {
namespace {

namespace fs = std::filesystem;
using testing::WaitFor;

/// Two workers, "A" and "B", as one directory or as two nodes see them.
struct TwoWorkers {
  virtual ~TwoWorkers() = default;
  /// The directory that worker `w` (0: A, 1: B) asks, and the number it knows `of` by.
  virtual RoomDirectory& at(int w) = 0;
  virtual std::size_t number(int w, int of) = 0;
  /// Changes that other workers see a moment later (queued to Redis) are out.
  virtual bool settled() { return true; }
  virtual void Drain(int) {}
};

struct InMemory : TwoWorkers {
  explicit InMemory(RoomDirectory::Limits limits) : directory(2, limits) {}
  RoomDirectory& at(int) override { return directory; }
  std::size_t number(int, int of) override { return static_cast<std::size_t>(of); }
  InProcessDirectory directory;
};

struct TwoNodes : TwoWorkers {
  TwoNodes(RoomDirectory::Limits limits, int redisPort) {
    RedisSettings settings;
    settings.port = static_cast<std::uint16_t>(redisPort);
    static int built = 0;
    settings.region = "placement-" + std::to_string(++built);  // nothing of an earlier build
    for (int i = 0; i < 2; ++i) {
      nodes[i] = std::make_unique<RedisDirectory>(1, limits, settings, [](const std::string&, const std::string&) {});
      nodes[i]->SetAddress(0, WorkerAddress{"", static_cast<std::uint16_t>(40000 + i)});  // never dialled
      std::string error;
      started = nodes[i]->Start(error) && started;
      EXPECT_TRUE(started) << error;
    }
  }
  RoomDirectory& at(int w) override { return *nodes[w]; }
  std::size_t number(int w, int of) override {
    if (w == of) return 0;
    if (known[w]) return *known[w];
    // The other node's worker, by the number this node gives it: found through a room there.
    std::uint64_t id = 0;
    const std::string probe = "probe-" + std::to_string(of);
    if (nodes[of]->AddRoom(probe, 0, "v", true, true, 30, false, id) == RoomDirectory::AddResult::Added) {
      RoomDirectory::Found found;
      if (nodes[w]->ReserveNamedSeat(probe, "v", 0, found) == RoomDirectory::NamedSeat::Reserved) {
        nodes[of]->RemoveRoom(probe, id);
        known[w] = found.worker;
        return found.worker;
      }
    }
    ADD_FAILURE() << "no way to name the other node's worker";
    return 0;
  }
  bool settled() override {
    return WaitFor(5, [&] { return nodes[0]->counters().queued == 0 && nodes[1]->counters().queued == 0; });
  }
  void Drain(int w) override { nodes[w]->SetDraining(true); }
  std::unique_ptr<RedisDirectory> nodes[2];
  std::optional<std::size_t> known[2];
  bool started = true;
};

enum class Kind { InMemory, Redis };

class Placement : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::Redis) {
      redis = std::make_unique<testing::OwnRedis>(fs::temp_directory_path() / ("scramble-placement-" + std::to_string(getpid())));
      ASSERT_TRUE(redis->ready()) << "redis-server (from scripts/setup.sh) did not start";
    }
    Build(0);
  }
  void TearDown() override {
    workers.reset();
    redis.reset();
    fs::remove_all(fs::temp_directory_path() / ("scramble-placement-" + std::to_string(getpid())));
  }
  void Build(std::uint32_t slack) {
    workers.reset();
    RoomDirectory::Limits limits;
    limits.placementSlack = slack;
    if (GetParam() == Kind::InMemory) {
      workers = std::make_unique<InMemory>(limits);
      return;
    }
    auto nodes = std::make_unique<TwoNodes>(limits, redis->port());
    ASSERT_TRUE(nodes->started);
    workers = std::move(nodes);
  }

  /// A room on worker `w` with `players` seated in it.
  void Seat(int w, const std::string& name, int players) {
    std::uint64_t id = 0;
    ASSERT_EQ(workers->at(w).AddRoom(name, workers->number(w, w), "v", true, true, 30, false, id), RoomDirectory::AddResult::Added);
    for (int i = 0; i < players; ++i) workers->at(w).SeatTaken(name, id);
    ASSERT_TRUE(workers->settled());
  }
  /// Where worker `w` would put a new room: 0 (A) or 1 (B).
  int PlaceFrom(int w) {
    const std::size_t placed = workers->at(w).PlaceRoom(workers->number(w, w));
    return placed == workers->number(w, 0) ? 0 : placed == workers->number(w, 1) ? 1 : -1;
  }

  std::unique_ptr<testing::OwnRedis> redis;
  std::unique_ptr<TwoWorkers> workers;
};

TEST_P(Placement, ANewRoomGoesToTheWorkerThatSeatsFewerPlayers) {
  Seat(0, "a", 3);
  Seat(1, "b", 1);
  EXPECT_TRUE(WaitFor(5, [&] { return PlaceFrom(0) == 1; })) << "A seats 3, B 1";
  EXPECT_EQ(PlaceFrom(1), 1) << "B stays where it is asked";
  // Players leave A: now A is the emptier one.
  std::uint64_t id = 0;
  RoomDirectory::Found found;
  ASSERT_EQ(workers->at(1).ReserveNamedSeat("a", "v", workers->number(1, 1), found), RoomDirectory::NamedSeat::Reserved);
  id = found.id;
  workers->at(1).Release(Reservation{Reservation::Kind::Seat, "a", id, found.worker, {}, false, 0});
  for (int i = 0; i < 3; ++i) workers->at(0).SeatFreed("a", id);
  ASSERT_TRUE(workers->settled());
  EXPECT_TRUE(WaitFor(5, [&] { return PlaceFrom(1) == 0; })) << "B seats 1, A none";
}

TEST_P(Placement, SeatsHeldOnlyByRedirectTokensAreNoLoad) {
  Seat(0, "a", 1);
  Seat(1, "b", 2);
  // Players on their way into A's room: seats reserved there, none taken yet.
  for (int i = 0; i < 5; ++i) {
    auto found = workers->at(1).ReserveRandomSeat("v", workers->number(1, 1));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->name, "a");
    ASSERT_TRUE(workers->at(1).Issue(Reservation{Reservation::Kind::Seat, found->name, found->id, found->worker, "u",
                                                 false, 1e9},
                                     workers->number(1, 1), static_cast<ConnectionId>(i + 1)));
  }
  ASSERT_EQ(workers->at(0).SeatsOf("a"), 6u);
  EXPECT_TRUE(WaitFor(5, [&] { return PlaceFrom(1) == 0; })) << "A seats 1 player and holds 5 seats for tokens; B seats 2";
  EXPECT_EQ(PlaceFrom(0), 0);
  // A room whose creator is on its way (its name held by a token) is no load either.
  std::uint64_t id = 0;
  ASSERT_EQ(workers->at(1).AddRoom("pending", workers->number(1, 0), "v", true, true, 30, true, id),
            RoomDirectory::AddResult::Added);
  EXPECT_EQ(PlaceFrom(1), 0);
}

TEST_P(Placement, WithinTheSlackTheRoomStaysWhereItIsAsked) {
  Build(2);
  Seat(0, "a", 3);
  Seat(1, "b", 1);
  EXPECT_EQ(PlaceFrom(0), 0) << "3 is within 2 of 1";
  Seat(0, "a2", 1);
  EXPECT_TRUE(WaitFor(5, [&] { return PlaceFrom(0) == 1; })) << "4 is not";
}

/// Nodes of a region (a process drains all its workers at once).
class RegionPlacement : public Placement {};

TEST_P(RegionPlacement, ADrainingNodeGetsNoNewRooms) {
  Seat(0, "a", 3);
  Seat(1, "b", 0);
  EXPECT_TRUE(WaitFor(5, [&] { return PlaceFrom(0) == 1; }));
  workers->Drain(1);
  EXPECT_EQ(PlaceFrom(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Directories, Placement, ::testing::Values(Kind::InMemory, Kind::Redis),
                         [](const auto& info) { return info.param == Kind::InMemory ? "InMemory" : "Redis"; });
INSTANTIATE_TEST_SUITE_P(Directories, RegionPlacement, ::testing::Values(Kind::Redis),
                         [](const auto&) { return "Redis"; });

}  // namespace
}  // namespace scramble::net
