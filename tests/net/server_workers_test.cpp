// One server process on several workers, through the real workers' threads and ENet on
// loopback: rooms live on one worker each, and what players share (random join, the room list,
// room names, free connection slots) spans them all. A request served elsewhere is redirected
// with a token that holds its seat or name; bad tokens are refused and change nothing.

#include "PeerHarness.h"
#include "WirePeer.h"
#include "net/server/EnetTransport.h"
#include "net/wire/MessageCodec.h"
#include "net/server/ServerWorkers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

namespace scramble::net::testing {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Until;  // the wire peers' (below: the game peers')

// Drops the log and leaves the other settings at their defaults, so each test states just the
// limits it measures.
ServerSettings QuietSettings() {
  ServerSettings settings;
  settings.log = [](std::string_view) {};
  return settings;
}

/// The server clock of a test: the steady clock plus whatever the test moved it on by, so that
/// a lifetime passes without waiting for it.
struct TestClock {
  // Now() counts from here, so a clock starts near zero and then runs in real time on top of
  // whatever was skipped.
  Clock::time_point origin = Clock::now();
  // Atomic because the test thread moves it on while the running server reads it through the clock
  // callback.
  std::atomic<double> skipped{0};
  double Now() const { return std::chrono::duration<double>(Clock::now() - origin).count() + skipped.load(); }
  // The load and the store are two separate steps, so one thread at a time may skip; in these
  // tests that is the test's own thread.
  void Skip(double seconds) { skipped.store(skipped.load() + seconds); }
};

// The clock is captured by pointer and must outlive the server. Tests that pass one declare it
// before the ServerWorkers, so it is destroyed after it.
WorkerOptions Workers(std::size_t n, ServerSettings settings = QuietSettings(), TestClock* clock = nullptr) {
  WorkerOptions o;
  if (clock) o.clock = [clock] { return clock->Now(); };
  o.workers = n;
  o.settings = std::move(settings);
  // Reads o.settings because the parameter was moved from on the line before. A limit of 4
  // connections gives 12 peers, so the host has peers to spare beyond the limit the settings put
  // on connections.
  o.hostPeers = std::min<std::size_t>(o.settings.maxConnections, 1000) + 8;  // one host each, unless asked
  return o;
}

/// Follows a redirect as a client does: to the worker it names, with its token, asking again.
template <class Request>
bool Follow(Peer& p, const Redirect& r, const Request& again) {
  EXPECT_TRUE(r.host.empty()) << "no published hosts: the client keeps the host it reached";
  // The connection that was redirected stays up until the worker named has said Welcome: its
  // token is given back if it closes first.
  auto oldHost = std::move(p.host);
  // Welcomed gives the peer a new host and connection, so the old pair has to be moved out first.
  // Declared after oldHost, the connection is destroyed before the host it runs on.
  auto old = std::move(p.connection);
  // A true result means that the worker said Welcome, not that it accepted the token: a bad token
  // is welcomed too and answered with a Refusal. Tests that care check for the Refusal or for the
  // seat. Messages arrive for the peer during this call, so callers pass a redirect of their own
  // rather than a pointer into what the peer received.
  const bool welcomed = Welcomed(p, static_cast<std::uint16_t>(r.port), r.token);
  if (old) old->Close();
  if (!welcomed) return false;
  p.Send(again);
  return true;
}

// A four-seat room without properties. The function shares its name with the game's Room, which
// the later tests use; that works because name lookup before `::` ignores functions.
CreateRoom Room(const std::string& name, bool visible = true) { return CreateRoom{name, true, visible, 4, {}}; }

// Follows one seat through its life: taken in the directory when worker 1 answers, carried by the
// token, and turned into the player's own on worker 0. The seat count is 2 both before and after
// the move, so the seat is neither lost nor counted twice.
TEST(ServerWorkers, ARandomJoinFindsTheRoomOfAnotherWorkerAndTheRedirectSeatsThePlayerThere) {
  ServerWorkers server(Workers(2));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  Peer creator("a"), joiner("b");
  ASSERT_TRUE(Welcomed(creator, server.port(0)));
  creator.Send(Room("r1"));
  ASSERT_TRUE(Until({&creator}, 5, [&] { return creator.Last<JoinedRoom>(); }));

  ASSERT_TRUE(Welcomed(joiner, server.port(1)));
  joiner.Send(JoinRandom{});
  // Waiting for either answer lets a join wrongly served on worker 1 fail at once on the check
  // below instead of running out the time.
  ASSERT_TRUE(Until({&joiner}, 5, [&] { return joiner.Last<Redirect>() || joiner.Last<JoinedRoom>(); }));
  const Redirect* r = joiner.Last<Redirect>();
  ASSERT_NE(r, nullptr) << "the room lives on worker 0";
  // The op tells the client which request to repeat once the new worker has welcomed it.
  EXPECT_EQ(r->op, static_cast<std::uint8_t>(Op::JoinRandom));
  EXPECT_EQ(r->port, server.port(0));
  EXPECT_EQ(server.directory().SeatsOf("r1"), 2u) << "the seat is held while the player is on its way";

  // The redirect lies among the joiner's received messages, and following it brings in more, so it
  // is copied first.
  Redirect copy = *r;
  ASSERT_TRUE(Follow(joiner, copy, JoinRandom{}));
  ASSERT_TRUE(Until({&creator, &joiner}, 5, [&] { return joiner.Last<JoinedRoom>() && creator.Last<PlayerEntered>(); }));
  const JoinedRoom& joined = *joiner.Last<JoinedRoom>();
  EXPECT_EQ(joined.name, "r1");
  // Players are listed in the order they came in: the creator, then the one who was redirected.
  ASSERT_EQ(joined.players.size(), 2u);
  EXPECT_EQ(joined.players[0].nickname, "nick-a");
  EXPECT_EQ(joined.players[1].nickname, "nick-b");
  EXPECT_EQ(creator.Last<PlayerEntered>()->player.nickname, "nick-b");
  EXPECT_EQ(server.directory().SeatsOf("r1"), 2u) << "the held seat became the player's";
  EXPECT_EQ(joiner.Last<Refusal>(), nullptr);
}

// The full room must be ruled out on worker 1, before any token is made. A redirect would cost the
// player a move just to be told no.
TEST(ServerWorkers, ARandomJoinIsNeverSentToAFullRoomOfAnotherWorker) {
  ServerWorkers server(Workers(2));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  // Room "pair" on worker 0 takes two: its creator and one who joined there.
  Peer creator("a"), second("b"), late("c");
  ASSERT_TRUE(Welcomed(creator, server.port(0)));
  creator.Send(CreateRoom{"pair", true, true, 2, {}});
  ASSERT_TRUE(Until({&creator}, 5, [&] { return creator.Last<JoinedRoom>(); }));
  ASSERT_TRUE(Welcomed(second, server.port(0)));
  second.Send(JoinRandom{});
  ASSERT_TRUE(Until({&second}, 5, [&] { return second.Last<JoinedRoom>(); }));
  // Makes sure that the shared directory already counts both seats before the join on worker 1
  // consults it; otherwise that join could still see a free one.
  ASSERT_EQ(server.directory().SeatsOf("pair"), 2u);
  // A random join on worker 1 finds no room: it is not sent to worker 0 to be turned away there.
  ASSERT_TRUE(Welcomed(late, server.port(1)));
  late.Send(JoinRandom{});
  ASSERT_TRUE(Until({&late}, 5, [&] { return late.Last<Redirect>() || late.Last<JoinRandomFailed>(); }));
  EXPECT_EQ(late.Last<Redirect>(), nullptr);
  ASSERT_NE(late.Last<JoinRandomFailed>(), nullptr);
  EXPECT_EQ(late.Last<JoinRandomFailed>()->reason, Reason::NoMatchingRoom);
  EXPECT_EQ(server.directory().SeatsOf("pair"), 2u);
}

// A held seat reserves a place but is no right to enter: the room's open flag is looked at again
// when the player arrives. The join then fails like any other that finds no room, and the seat
// goes back.
TEST(ServerWorkers, ASeatHeldForARedirectedPlayerIsNotUsedOnceTheRoomClosed) {
  ServerWorkers server(Workers(2));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  Peer owner("owner"), mover("mover");
  ASSERT_TRUE(Welcomed(owner, server.port(0)));
  owner.Send(Room("r"));
  ASSERT_TRUE(Until({&owner}, 5, [&] { return owner.Last<JoinedRoom>(); }));
  ASSERT_TRUE(Welcomed(mover, server.port(1)));
  mover.Send(JoinRandom{});
  ASSERT_TRUE(Until({&mover}, 5, [&] { return mover.Last<Redirect>(); }));
  const Redirect redirect = *mover.Last<Redirect>();
  // The match starts while the player is on its way: the room closes.
  owner.Send(SetRoomFlags{SetRoomFlags::kOpen, false, true});
  // The owner's own notice proves that the room has closed before the mover shows its token.
  // Without this wait the mover could arrive first and get in rightly.
  ASSERT_TRUE(Until({&owner}, 5, [&] { return owner.Last<RoomFlagsChanged>(); }));
  ASSERT_TRUE(Follow(mover, redirect, JoinRandom{}));
  ASSERT_TRUE(Until({&mover}, 5, [&] { return mover.Last<JoinedRoom>() || mover.Last<JoinRandomFailed>(); }));
  EXPECT_EQ(mover.Last<JoinedRoom>(), nullptr) << "the player must not land in a match that started";
  ASSERT_NE(mover.Last<JoinRandomFailed>(), nullptr);
  EXPECT_EQ(mover.Last<JoinRandomFailed>()->reason, Reason::NoMatchingRoom);
  // The seat is released on a worker's thread, perhaps after the mover has its answer, so the
  // count is polled. One seat is left, the owner's.
  EXPECT_TRUE(Until({&mover, &owner}, 2, [&] { return server.directory().SeatsOf("r") == 1; }))
      << "the held seat is given back";
  EXPECT_EQ(owner.Last<PlayerEntered>(), nullptr);
}

TEST(ServerWorkers, TheRoomListShowsTheVisibleRoomsOfEveryWorker) {
  ServerWorkers server(Workers(3));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  Peer a("a"), b("b"), c("c"), lister("l");
  // The position in this array is also the number of the worker on which the room is made.
  const std::pair<Peer*, CreateRoom> rooms[] = {{&a, Room("on-0")}, {&b, Room("on-1")}, {&c, Room("hidden", false)}};
  for (std::size_t i = 0; i < 3; ++i) {
    Peer& p = *rooms[i].first;
    ASSERT_TRUE(Welcomed(p, server.port(i)));
    p.Send(rooms[i].second);
    ASSERT_TRUE(Until({&p}, 5, [&] { return p.Last<JoinedRoom>(); })) << "room " << i << " stays on its worker";
  }
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("listing from worker " + std::to_string(i));
    // The same peer moves from worker to worker, and worker 2, which holds just the hidden room,
    // must give the same list as the others.
    ASSERT_TRUE(Welcomed(lister, server.port(i)));
    lister.Send(ListRooms{});
    ASSERT_TRUE(Until({&lister}, 5, [&] { return lister.Last<RoomList>(); }));
    const auto& listed = lister.Last<RoomList>()->rooms;
    ASSERT_EQ(listed.size(), 2u) << "the hidden room is not listed";
    // "on-0" is made first and also sorts first, so this holds whether the list is ordered by age
    // or by name. What matters is that every worker gives the same order.
    EXPECT_EQ(listed[0].name, "on-0");
    EXPECT_EQ(listed[1].name, "on-1");
    EXPECT_EQ(listed[0].players, 1u);
    EXPECT_EQ(listed[0].maxPlayers, 4u);
  }
}

// The name has to be claimed in one step across all workers. If each worker checked and then added
// on its own, both creates could succeed.
TEST(ServerWorkers, TwoCreatesOfOneNameOnDifferentWorkersMakeOneRoomAndOneNameTakenFailure) {
  ServerWorkers server(Workers(2));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  // The outcome depends on thread timing, so the race is run five times, each with new peers and a
  // name no earlier round has used.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Peer a("a"), b("b");
    ASSERT_TRUE(Welcomed(a, server.port(0)));
    ASSERT_TRUE(Welcomed(b, server.port(1)));
    const std::string name = "same-" + std::to_string(round);
    // Both requests go out before either answer is awaited, so two worker threads handle them at
    // about the same time.
    a.Send(Room(name));
    b.Send(Room(name));
    auto answered = [](Peer& p) { return p.Last<JoinedRoom>() || p.Last<CreateRoomFailed>(); };
    ASSERT_TRUE(Until({&a, &b}, 5, [&] { return answered(a) && answered(b); }));
    int created = (a.Last<JoinedRoom>() != nullptr) + (b.Last<JoinedRoom>() != nullptr);
    EXPECT_EQ(created, 1);
    // Either side may win, so the failure is taken from whichever peer has one.
    const CreateRoomFailed* failed = a.Last<CreateRoomFailed>() ? a.Last<CreateRoomFailed>() : b.Last<CreateRoomFailed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->reason, Reason::RoomNameTaken);
  }
}

TEST(ServerWorkers, AFullWorkerSendsNewConnectionsToAWorkerWithRoom) {
  ServerSettings settings = QuietSettings();
  // Four connections per worker and two workers make eight places for seven players, so all fit,
  // but not on the worker they first reach.
  settings.maxConnections = 4;
  ServerWorkers server(Workers(2, settings));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  // Seven players, all at the first worker's address: more than one worker holds.
  std::vector<std::unique_ptr<Peer>> peers;
  std::vector<Peer*> all;
  for (int i = 0; i < 7; ++i) {
    peers.push_back(std::make_unique<Peer>("p" + std::to_string(i)));
    all.push_back(peers.back().get());
    peers.back()->Connect(server.port(0));
  }
  ASSERT_TRUE(Until(all, 5, [&] {
    // A closed connection counts as settled too: a full worker may have sent its redirect and hung
    // up already.
    return std::all_of(all.begin(), all.end(), [](Peer* p) { return p->connected || p->closed; });
  }));
  for (Peer* p : all) p->Hello();
  ASSERT_TRUE(Until(all, 5, [&] {
    return std::all_of(all.begin(), all.end(), [](Peer* p) { return p->Last<Welcome>() || p->Last<Redirect>(); });
  }));
  int redirected = 0;
  for (Peer* p : all) {
    if (!p->Last<Redirect>()) continue;
    ++redirected;
    const Redirect r = *p->Last<Redirect>();
    // Op 0 marks a redirect of the connection itself. There is no request to repeat, unlike the
    // redirects for a join or a create.
    EXPECT_EQ(r.op, 0);
    EXPECT_EQ(r.port, server.port(1));
    // No token is shown here: the player holds no seat or name yet and simply takes a free slot on
    // the other worker.
    ASSERT_TRUE(Welcomed(*p, static_cast<std::uint16_t>(r.port)));
  }
  // Seven players less the four that worker 0 may hold.
  EXPECT_EQ(redirected, 3);
  // Every one of them plays: each finds a room or makes one, as the find-match button does.
  for (Peer* p : all) {
    SCOPED_TRACE(p->user);
    p->Send(JoinRandom{});
    ASSERT_TRUE(Until(all, 5, [&] { return p->Last<JoinedRoom>() || p->Last<Redirect>() || p->Last<JoinRandomFailed>(); }));
    if (const Redirect* r = p->Last<Redirect>()) {
      const Redirect copy = *r;
      // The copy is needed for the same reason as in the other tests: following the redirect adds
      // to the messages that r points into.
      ASSERT_TRUE(Follow(*p, copy, JoinRandom{}));
    } else if (p->Last<JoinRandomFailed>()) {
      p->Send(CreateRoom{"", true, true, 4, {}});
    }
    ASSERT_TRUE(Until(all, 5, [&] { return p->Last<JoinedRoom>() || p->closed; }));
    ASSERT_NE(p->Last<JoinedRoom>(), nullptr);
  }
  // Snapshots lag behind the workers, so the total is polled. It settles at seven once the
  // connections that movers left behind are gone.
  ASSERT_TRUE(Until({}, 2, [&] { return server.Total().connections == 7; }));
  EXPECT_EQ(server.snapshot(0).connections, 4u);
  EXPECT_EQ(server.snapshot(1).connections, 3u);
  // Seven players need at least two rooms of four, as 4 + 3. Exactly two means that nobody opened
  // another room while a seat was free.
  EXPECT_EQ(server.snapshot(0).rooms + server.snapshot(1).rooms, 2u);
}

// Covers a create that is moved: worker 0 reserves the name in the shared directory, the token
// carries that claim to worker 1, and the repeated request turns it into a room there.
TEST(ServerWorkers, ACreatorOnABusyWorkerIsSentToTheEmptiestAndItsNameIsHeldMeanwhile) {
  ServerSettings settings = QuietSettings();
  // With no slack a small difference in load is enough to move a creator. At the default, the
  // other tests' creators stay on the worker they reached.
  settings.placementSlack = 0;
  ServerWorkers server(Workers(2, settings));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  Peer a("a"), b("b"), rival("rival");
  ASSERT_TRUE(Welcomed(a, server.port(0)));
  a.Send(Room("first"));
  ASSERT_TRUE(Until({&a}, 5, [&] { return a.Last<JoinedRoom>(); }));
  // Worker 0 holds a player, worker 1 none: the next room is made on worker 1.
  ASSERT_TRUE(Welcomed(b, server.port(0)));
  b.Send(Room("second"));
  ASSERT_TRUE(Until({&b}, 5, [&] { return b.Last<Redirect>() || b.Last<JoinedRoom>(); }));
  ASSERT_NE(b.Last<Redirect>(), nullptr);
  const Redirect r = *b.Last<Redirect>();
  EXPECT_EQ(r.op, static_cast<std::uint8_t>(Op::CreateRoom));
  EXPECT_EQ(r.port, server.port(1));
  // While b is on its way, nobody else can take the name.
  ASSERT_TRUE(Welcomed(rival, server.port(1)));
  // The rival asks on worker 1, the very worker where the room is to be made, so the refusal shows
  // that the claim is known there and not just on worker 0.
  rival.Send(Room("second"));
  ASSERT_TRUE(Until({&rival}, 5, [&] { return rival.Last<CreateRoomFailed>() || rival.Last<JoinedRoom>(); }));
  ASSERT_NE(rival.Last<CreateRoomFailed>(), nullptr);
  EXPECT_EQ(rival.Last<CreateRoomFailed>()->reason, Reason::RoomNameTaken);

  ASSERT_TRUE(Follow(b, r, Room("second")));
  ASSERT_TRUE(Until({&b}, 5, [&] { return b.Last<JoinedRoom>() || b.Last<CreateRoomFailed>(); }));
  // RoomCreated tells this apart from joining a room that someone else made under the name.
  ASSERT_NE(b.Last<RoomCreated>(), nullptr);
  EXPECT_EQ(b.Last<JoinedRoom>()->name, "second");
  ASSERT_TRUE(Until({}, 2, [&] { return server.snapshot(1).rooms == 1; }));
  EXPECT_EQ(server.snapshot(0).rooms, 1u);
}

/// A redirect for one player into room "r" on worker 0, taken from worker 1.
struct Redirected {
  // Checks with EXPECT because gtest's ASSERT macros return from the function and cannot be used
  // in a constructor. After a failure the redirect stays empty, and the test that uses this stops
  // on the empty token.
  explicit Redirected(ServerWorkers& server) : owner("owner"), mover("mover") {
    EXPECT_TRUE(Welcomed(owner, server.port(0)));
    owner.Send(Room("r"));
    EXPECT_TRUE(Until({&owner}, 5, [&] { return owner.Last<JoinedRoom>(); }));
    EXPECT_TRUE(Welcomed(mover, server.port(1)));
    mover.Send(JoinRandom{});
    EXPECT_TRUE(Until({&mover}, 5, [&] { return mover.Last<Redirect>(); }));
    if (mover.Last<Redirect>()) redirect = *mover.Last<Redirect>();
  }
  // The redirect below is a copy, so a test can show it again after the mover has followed it or
  // received more messages.
  Peer owner, mover;
  Redirect redirect;
};

// Each case shows one token in a way that must not work, then checks three things: the refusal,
// that the connection still serves, and the seat count. A token is good for one user, at one
// worker, once, and for a limited time; the cases break these one by one.
TEST(ServerWorkers, AWrongExpiredReplayedOrStolenTokenIsRefusedAndTheConnectionGoesOnAsAFreshOne) {
  ServerSettings settings = QuietSettings();
  // Counted on the test clock, which also runs in real time, so a case that needs its token valid
  // has about three real seconds to use it.
  settings.redirectTokenLifetime = 3;
  TestClock clock;
  ServerWorkers server(Workers(2, settings, &clock));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();

  struct Case {
    const char* name;
    std::function<std::string(Redirected&, Peer& hostile)> prepare;  // the token the hostile peer shows
    std::size_t worker;                                              // where it shows it
    // The user the hostile peer says Hello as. Apart from "thief" it is the mover's own, so that
    // the user is not what gets those tokens refused.
    const char* user;
    // False where preparing the case has already used up the token or let it run out.
    bool moverStillGetsItsSeat;
  };
  const Case cases[] = {
      {"made up", [](Redirected&, Peer&) { return std::string(32, 'f'); }, 0, "mover", true},
      {"garbage bytes", [](Redirected&, Peer&) { return std::string(64, '\xff'); }, 0, "mover", true},
      {"another user's", [](Redirected& r, Peer&) { return r.redirect.token; }, 0, "thief", true},
      {"at another worker", [](Redirected& r, Peer&) { return r.redirect.token; }, 1, "mover", true},
      {"replayed",
       [](Redirected& r, Peer&) {
         // The rightful player spends the token first. The same user then shows it at the right
         // worker, so having been used is all that is wrong with it.
         EXPECT_TRUE(Follow(r.mover, r.redirect, JoinRandom{}));
         EXPECT_TRUE(Until({&r.mover}, 5, [&] { return r.mover.Last<JoinedRoom>(); }));
         return r.redirect.token;
       },
       0, "mover", false},
      {"expired",
       [&clock](Redirected& r, Peer&) {
         // Takes the clock past the lifetime of 3 s without waiting for it.
         clock.Skip(3.3);
         return r.redirect.token;
       },
       0, "mover", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Redirected r(server);
    ASSERT_FALSE(r.redirect.token.empty());
    Peer hostile(c.user);
    std::string token = c.prepare(r, hostile);
    // Taken after the preparation, since that can change the count: a replayed token's mover is
    // already seated, so it reads 2.
    const std::uint32_t seatsBefore = server.directory().SeatsOf("r");
    ASSERT_TRUE(Welcomed(hostile, server.port(c.worker), token));
    ASSERT_TRUE(Until({&hostile}, 5, [&] { return hostile.Last<Refusal>(); }));
    EXPECT_EQ(hostile.Last<Refusal>()->reason, Reason::BadRedirectToken);
    // The token travels in the Hello, so the refusal names that op, although the connection itself
    // is welcomed.
    EXPECT_EQ(hostile.Last<Refusal>()->op, static_cast<std::uint8_t>(Op::Hello));
    // Still connected, as a fresh connection: the lobby answers.
    hostile.Send(JoinLobby{});
    ASSERT_TRUE(Until({&hostile}, 5, [&] { return hostile.Last<JoinedLobby>() || hostile.closed; }));
    EXPECT_FALSE(hostile.closed);
    // At most, not equal: in the expired case the held seat may be given back between the two
    // readings, taking the count from 2 to 1.
    EXPECT_LE(server.directory().SeatsOf("r"), seatsBefore) << "a bad token takes no seat";
    if (c.moverStillGetsItsSeat) {
      // Someone else's failed attempt must not use up the token: the rightful player can still
      // redeem it afterwards.
      ASSERT_TRUE(Follow(r.mover, r.redirect, JoinRandom{}));
      ASSERT_TRUE(Until({&r.mover, &r.owner}, 5, [&] { return r.mover.Last<JoinedRoom>() && r.owner.Last<PlayerEntered>(); }));
      EXPECT_EQ(r.mover.Last<JoinedRoom>()->name, "r");
      EXPECT_EQ(r.mover.Last<Refusal>(), nullptr);
    }
    if (std::string(c.name) == "expired") {
      ASSERT_TRUE(Until({}, 2, [&] { return server.directory().SeatsOf("r") == 1; }))
          << "an expired token's seat is given back";
    }
    // The owner's seat plus the mover's if it got in: 2 in every case but the expired one, where
    // it is 1.
    EXPECT_EQ(server.directory().SeatsOf("r"), static_cast<std::uint32_t>(1 + (r.mover.Last<JoinedRoom>() ? 1 : 0)));
    r.owner.Send(LeaveRoom{});
    r.mover.Send(LeaveRoom{});
    // The next case makes room "r" again on the same server, so this one has to be gone from the
    // directory first or the name would be taken.
    ASSERT_TRUE(Until({&r.owner, &r.mover}, 5, [&] { return server.directory().roomCount() == 0; }));
  }
}


TEST(ServerWorkers, WhatRedirectsMakeTheDirectoryHoldIsBoundedAndGivenBackWhenUnused) {
  ServerSettings settings = QuietSettings();
  // A limit for the whole process, counted over all connections. It is small so that a few peers
  // can reach it.
  settings.maxPendingRedirects = 3;
  settings.redirectTokenLifetime = 3;
  TestClock clock;
  ServerWorkers server(Workers(2, settings, &clock));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  Peer owner("owner"), hostile("hostile");
  ASSERT_TRUE(Welcomed(owner, server.port(0)));
  // Thirty seats, so that the limit on redirects is reached long before the room is full.
  owner.Send(CreateRoom{"r", true, true, 30, {}});
  ASSERT_TRUE(Until({&owner}, 5, [&] { return owner.Last<JoinedRoom>(); }));
  // One connection asking again and again holds one token and one seat, never more.
  ASSERT_TRUE(Welcomed(hostile, server.port(1)));
  for (int i = 0; i < 20; ++i) hostile.Send(JoinRandom{});
  ASSERT_TRUE(Until({&hostile}, 5, [&] {
    // All twenty requests were answered with a redirect, so the single token and seat below are
    // not the result of requests that were ignored.
    return std::count_if(hostile.received.begin(), hostile.received.end(),
                         [](auto& m) { return std::holds_alternative<Redirect>(m); }) == 20;
  }));
  EXPECT_EQ(server.directory().outstandingTokens(), 1u);
  // The owner's seat and the one that the repeating connection holds.
  EXPECT_EQ(server.directory().SeatsOf("r"), 2u);
  // Past the process-wide limit a join fails as any full server's does.
  std::vector<std::unique_ptr<Peer>> others;
  std::vector<Peer*> all;
  // With one token already out, o0 and o1 bring the count to the limit of 3 and o2 is turned away.
  for (int i = 0; i < 3; ++i) {
    others.push_back(std::make_unique<Peer>("o" + std::to_string(i)));
    all.push_back(others.back().get());
    ASSERT_TRUE(Welcomed(*others.back(), server.port(1)));
    others.back()->Send(JoinRandom{});
    // The earlier peers are pumped along with the new one, so their connections stay alive while
    // it waits for its answer.
    ASSERT_TRUE(Until(all, 5, [&] { return all.back()->Last<Redirect>() || all.back()->Last<JoinRandomFailed>(); }));
  }
  EXPECT_NE(all[0]->Last<Redirect>(), nullptr);
  EXPECT_NE(all[1]->Last<Redirect>(), nullptr);
  ASSERT_NE(all[2]->Last<JoinRandomFailed>(), nullptr);
  // ServerFull rather than NoMatchingRoom, because the room does have free seats; what has run out
  // is the room for pending redirects.
  EXPECT_EQ(all[2]->Last<JoinRandomFailed>()->reason, Reason::ServerFull);
  EXPECT_EQ(server.directory().outstandingTokens(), 3u);
  // One owner and three held seats. The failed join of o2 has left nothing behind.
  EXPECT_EQ(server.directory().SeatsOf("r"), 4u);
  // Nobody came: the seats are the room's again.
  clock.Skip(3.3);
  // No peer is pumped here: the server has to drop expired tokens by itself, without a request to
  // prompt it.
  ASSERT_TRUE(Until({}, 5, [&] { return server.directory().outstandingTokens() == 0; }));
  EXPECT_EQ(server.directory().SeatsOf("r"), 1u);
}

// ---- game peers: the room client follows the server between workers -----------------------------

/// A game peer: a world with its room client on ENet, connecting to the addresses given.
struct GamePeer {
  // The connector goes in before the connect call, which needs it, and the scene is loaded and
  // stepped once first so that its Listener is there to record what follows. The room calls act on
  // the world in scope, hence the Scope.
  GamePeer(const std::string& nickname, std::map<std::string, RegionAddress> regions,
           std::map<std::string, std::vector<RegionAddress>> workers = {})
      : world(Settings(nickname)) {
    client = &world.Service<RoomClient>();
    client->SetConnector(std::make_shared<EnetConnector>(std::move(regions), std::move(workers)));
    world.LoadScene("Lobby");
    world.Step(0.01f);
    World::Scope scope(world);
    Room::SetLocalNickname(nickname);
    Room::ConnectUsingSettings(AppSettings{"scramble", "1", "us"});
  }
  // Static because it is called to build the world member, before the peer is complete. The one
  // scene holds just the Listener that keeps the journal.
  static WorldSettings Settings(const std::string& name) {
    WorldSettings ws;
    ws.name = name;
    auto content = std::make_shared<Content>();
    content->AddScene("Lobby", [] { Object::Create("listener").AddComponent<Listener>(); });
    ws.content = content;
    return ws;
  }
  // Runs f with this peer's world as the current one, which the static Room calls need when
  // several peers share a thread. The `auto` return type drops references, so hand out a pointer
  // when the object itself is wanted, as listener() does.
  template <class F>
  auto In(F&& f) {
    World::Scope scope(world);
    return f();
  }
  // Moves the world on by the real time since the last step, so the client's timeouts run at their
  // normal speed.
  void Step() {
    auto now = Clock::now();
    world.Step(std::chrono::duration<float>(now - last).count());
    last = now;
  }
  Listener& listener() {
    return *In([] { return FindObjectOfType<Listener>(); });
  }
  // Counts whole entries, not prefixes, so the argument has to spell out an entry with its
  // details, such as "PlayerEntered 2".
  int Count(const std::string& entry) {
    auto& j = listener().journal;
    return static_cast<int>(std::count(j.begin(), j.end(), entry));
  }
  /// The find-match button: a random room, or a new one when there is none.
  void FindMatch(int maxPlayers = 30) {
    // Set before the join is sent, so a quick failure finds it in place. It stays on the listener
    // after this call returns, which is why maxPlayers is captured by value.
    listener().onJoinRandomFailed = [maxPlayers](int, const std::string&) {
      Room::CreateRoom("", RoomOptions{true, true, maxPlayers, {}});
    };
    In([] { return Room::JoinRandomRoom(); });
  }
  std::vector<std::string> Names() {
    return In([] {
      std::vector<std::string> names;
      for (PlayerHandle p : Room::PlayerList()) names.push_back(Room::Nickname(p));
      return names;
    });
  }
  World world;
  RoomClient* client = nullptr;
  Clock::time_point last = Clock::now();
};

// The game peers' counterpart of the wire peers' Until, chosen by the pointer type in the list. An
// empty list names no peer type and would fit both, so give at least one peer. Peers left out of
// the list stand still, and the condition is tried once more after the time is up.
bool Until(std::vector<GamePeer*> peers, double seconds, const std::function<bool()>& done) {
  auto t0 = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - t0).count() < seconds) {
    for (GamePeer* p : peers) p->Step();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

std::map<std::string, RegionAddress> At(std::uint16_t port) { return {{"us", RegionAddress{"127.0.0.1", port}}}; }

/// What the game must never see of the move between workers.
void ExpectNothingButTheAnswer(GamePeer& p) {
  SCOPED_TRACE(p.world.name());
  const auto& j = p.listener().journal;
  // A move to another worker is a new connection underneath, which must not show up as a second
  // ConnectedToMaster.
  EXPECT_EQ(p.Count("ConnectedToMaster"), 1) << ::testing::PrintToString(j);
  for (const std::string& e : j) {
    // rfind with position 0 tests for a prefix, which is needed because these entries carry
    // details after the first word.
    EXPECT_EQ(e.rfind("Disconnected", 0), std::string::npos) << e;
    EXPECT_EQ(e.rfind("ErrorInfo", 0), std::string::npos) << e;
    // JoinRandomFailed is left out on purpose: for one caller that is the answer the game is meant
    // to get.
    EXPECT_NE(e, "CreateRoomFailed");
  }
}

TEST(RoomClients, PlayersWhoseRoomLivesOnAnotherWorkerEndInItAndAllSeeTheSameRoom) {
  // Two hosts (ports) per worker, as a worker past one ENet host's peers has: the movers are sent
  // to the room's worker at its emptier host, so the room spans both of that worker's hosts.
  WorkerOptions options = Workers(3);
  options.hostsPerWorker = 2;
  ServerWorkers server(std::move(options));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  GamePeer host("host", At(server.port(0)));
  GamePeer second("second", At(server.port(1)));
  GamePeer third("third", At(server.port(2)));
  std::vector<GamePeer*> all{&host, &second, &third};
  ASSERT_TRUE(Until(all, 10, [&] {
    return std::all_of(all.begin(), all.end(), [](GamePeer* p) { return p->In([] { return Room::IsConnectedAndReady(); }); });
  }));
  host.In([] {
    // The byte array lets the test check that a room's properties reach players who come in from
    // other workers unchanged.
    return Room::CreateRoom("match", RoomOptions{true, true, 30, Table{{"modes", Value(ByteArray{1, 2, 3, 4, 5})}}});
  });
  ASSERT_TRUE(Until(all, 5, [&] { return host.In([] { return Room::InRoom(); }); }));
  // One mover at a time, so the join order, and with it the order of names expected below, is
  // fixed.
  for (GamePeer* p : {&second, &third}) {
    p->FindMatch();
    ASSERT_TRUE(Until(all, 10, [&] { return p->In([] { return Room::InRoom(); }); })) << p->world.name();
  }
  ASSERT_TRUE(Until(all, 5, [&] {
    return std::all_of(all.begin(), all.end(), [](GamePeer* p) { return p->Names().size() == 3; });
  }));
  const std::vector<std::string> expected{"host", "second", "third"};
  for (GamePeer* p : all) {
    SCOPED_TRACE(p->world.name());
    EXPECT_EQ(p->Names(), expected);
    EXPECT_EQ(p->In([] { return Room::RoomName(); }), "match");
    const Value* modes = p->In([] { return Room::GetRoomProperty("modes"); });
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(*modes, Value(ByteArray{1, 2, 3, 4, 5}));
    ExpectNothingButTheAnswer(*p);
  }
  // The host is player 1 and the movers are 2 and 3. The sum of 2 means that the host heard of
  // both arrivals.
  EXPECT_EQ(host.Count("PlayerEntered 2") + host.Count("PlayerEntered 3"), 2);
  // They really are together on the room's worker; the others let them go.
  ASSERT_TRUE(Until(all, 3, [&] {
    // Both movers now count on worker 0, and the connections they first had on workers 1 and 2 are
    // closed.
    return server.snapshot(0).connections == 3 && server.snapshot(1).connections + server.snapshot(2).connections == 0;
  }));
  // One token for each mover; the host made its room where it was and needed none.
  EXPECT_EQ(server.Total().stats.tokensRedeemed, 2u);
  EXPECT_EQ(server.directory().hostConnections(0, 0) + server.directory().hostConnections(0, 1), 3u);
  EXPECT_GE(server.directory().hostConnections(0, 1), 1u) << "the room spans both hosts of its worker";
  // Play goes on there: a room property set by the master reaches both movers.
  host.In([] {
    Room::SetRoomProperties(Table{{"round", Value(1)}});
    return 0;
  });
  ASSERT_TRUE(Until(all, 5, [&] {
    // Exactly one entry each: the change arrives, and it does not arrive twice through an old
    // connection.
    return second.Count("RoomProperties round") == 1 && third.Count("RoomProperties round") == 1;
  }));
}

TEST(RoomClients, ACreatorOnABusyWorkerMakesItsRoomOnTheEmptiestAndSeesOnlyTheCreation) {
  ServerSettings settings = QuietSettings();
  // Makes the second creator move, as in the wire-level test above. Here the room client follows
  // the redirect itself, so the game just asks for a room and waits.
  settings.placementSlack = 0;
  ServerWorkers server(Workers(2, settings));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  GamePeer first("first", At(server.port(0)));
  GamePeer creator("creator", At(server.port(0)));
  std::vector<GamePeer*> all{&first, &creator};
  ASSERT_TRUE(Until(all, 10, [&] { return first.In([] { return Room::IsConnectedAndReady(); }) && creator.In([] { return Room::IsConnectedAndReady(); }); }));
  first.In([] { return Room::CreateRoom("one", RoomOptions{true, true, 4, {}}); });
  ASSERT_TRUE(Until(all, 5, [&] { return first.In([] { return Room::InRoom(); }); }));
  creator.In([] { return Room::CreateRoom("two", RoomOptions{true, true, 4, {}}); });
  ASSERT_TRUE(Until(all, 10, [&] { return creator.In([] { return Room::InRoom(); }); }));
  EXPECT_EQ(creator.In([] { return Room::RoomName(); }), "two");
  // Being master shows that the player made the room on worker 1 rather than joined one.
  EXPECT_TRUE(creator.In([] { return Room::IsMasterClient(); }));
  EXPECT_EQ(creator.Count("CreatedRoom"), 1);
  EXPECT_EQ(creator.Count("JoinedRoom"), 1);
  ExpectNothingButTheAnswer(creator);
  ASSERT_TRUE(Until(all, 3, [&] { return server.snapshot(1).rooms == 1 && server.snapshot(1).connections == 1; }));
  EXPECT_EQ(server.snapshot(0).rooms, 1u);
}

TEST(RoomClients, MorePlayersThanOneWorkerHoldsAllGetIntoRooms) {
  ServerSettings settings = QuietSettings();
  // Five peers all start at worker 0, which takes three; the other two have to be sent on while
  // they are still connecting.
  settings.maxConnections = 3;
  ServerWorkers server(Workers(2, settings));
  ASSERT_TRUE(server.ok()) << server.error();
  server.Start();
  std::vector<std::unique_ptr<GamePeer>> peers;
  std::vector<GamePeer*> all;
  for (int i = 0; i < 5; ++i) {
    peers.push_back(std::make_unique<GamePeer>("p" + std::to_string(i), At(server.port(0))));
    all.push_back(peers.back().get());
  }
  ASSERT_TRUE(Until(all, 10, [&] {
    return std::all_of(all.begin(), all.end(), [](GamePeer* p) { return p->In([] { return Room::IsConnectedAndReady(); }); });
  }));
  for (GamePeer* p : all) {
    // Rooms of three seats, so five players need two rooms. Each player is in a room before the
    // next one looks for a match.
    p->FindMatch(3);
    ASSERT_TRUE(Until(all, 10, [&] { return p->In([] { return Room::InRoom(); }); })) << p->world.name();
  }
  for (GamePeer* p : all) {
    SCOPED_TRACE(p->world.name());
    EXPECT_EQ(p->Count("ConnectedToMaster"), 1);
    EXPECT_EQ(p->Count("Disconnected " + std::string(DisconnectCauseName(DisconnectCause::DisconnectByServer))), 0);
  }
  // Polled until each player counts once, without the connections left behind by moves.
  ASSERT_TRUE(Until(all, 3, [&] { return server.Total().connections == 5; }));
  EXPECT_EQ(server.snapshot(0).connections, 3u);
  EXPECT_EQ(server.snapshot(1).connections, 2u);
}

/// Two hosts that send every client round a loop: each says the other serves it.
struct RedirectLoop {
  /// `ofConnection`: every new connection is sent on (a full worker's redirect); otherwise a
  /// connection is welcomed and every random join is sent on.
  explicit RedirectLoop(bool ofConnection) {
    // The hosts listen on port 0, so the system picks free ports. Both must exist before the
    // thread starts, because each handler reads the other host's port while serving.
    for (int i = 0; i < 2; ++i) {
      hosts[i] = std::make_unique<EnetServerHost>(0, [this, i, ofConnection](ServerLink& link) {
        return std::make_unique<Loop>(*this, link, i, ofConnection);
      });
    }
    thread = std::thread([this] {
      while (!stop) {
        for (auto& h : hosts) h->Service(1);
      }
    });
  }
  // The thread uses the hosts, so it is stopped and joined here before the members are destroyed.
  ~RedirectLoop() {
    stop = true;
    thread.join();
  }
  struct Loop : ServerHandler {
    Loop(RedirectLoop& loop, ServerLink& link, int index, bool ofConnection)
        : loop(loop), link(link), index(index), ofConnection(ofConnection) {}
    // 1 - index turns 0 into 1 and 1 into 0. The port is looked up on each use, since the second
    // host does not exist yet while the first is being built.
    std::uint16_t other() const { return loop.hosts[1 - index]->port(); }
    void OnConnected(ConnectionId id, double) override {
      // Counted before anything else, so this is the number of times the client connected,
      // whichever kind of loop is running.
      ++loop.connections;
      if (!ofConnection) return;
      // The redirect is sent before the disconnect, so the client learns where to go before it is
      // cut off.
      link.Send(id, Channel::Reliable, Encode(Redirect{0, {}, other(), {}}));
      link.Disconnect(id, Reason::Redirected);
    }
    void OnReceived(ConnectionId id, Channel, ByteSpan bytes, double now) override {
      auto d = DecodeClientMessage(bytes);
      if (!d.ok()) return;
      if (std::holds_alternative<net::Hello>(*d.message)) {
        link.Send(id, Channel::Reliable, Encode(Welcome{kProtocolVersion, "us", now}));
      } else if (std::holds_alternative<JoinRandom>(*d.message)) {
        // The token's content does not matter: the other host welcomes any Hello without looking
        // at it.
        link.Send(id, Channel::Reliable, Encode(Redirect{static_cast<std::uint8_t>(Op::JoinRandom), {}, other(), "t"}));
      }
    }
    void OnDisconnected(ConnectionId, double) override {}
    void Tick(double) override {}
    RedirectLoop& loop;
    ServerLink& link;
    int index;
    bool ofConnection;
  };
  std::unique_ptr<EnetServerHost> hosts[2];
  // Written on the service thread and read by the test, hence atomic, as is the stop flag.
  std::atomic<int> connections{0};
  std::atomic<bool> stop{false};
  std::thread thread;
};

// Without a limit on hops the client would go round for ever. The limit has to work both while
// connecting, where it ends in a failed connect, and for a join, where just the request fails.
TEST(RoomClients, AClientSentRoundARedirectLoopGivesUpAfterAFewHops) {
  for (bool ofConnection : {false, true}) {
    SCOPED_TRACE(ofConnection ? "connection sent on" : "random join sent on");
    RedirectLoop loop(ofConnection);
    GamePeer player("player", At(loop.hosts[0]->port()));
    if (ofConnection) {
      // Waits for either outcome, so a client that wrongly reports a connection fails on the next
      // check instead of running out the time.
      ASSERT_TRUE(Until({&player}, 10, [&] { return player.Count("Disconnected " + std::string(DisconnectCauseName(DisconnectCause::ConnectFailed))) + player.Count("ConnectedToMaster") > 0; }));
      EXPECT_EQ(player.Count("ConnectedToMaster"), 0);
    } else {
      ASSERT_TRUE(Until({&player}, 10, [&] { return player.In([] { return Room::IsConnectedAndReady(); }); }));
      player.In([] { return Room::JoinRandomRoom(); });
      ASSERT_TRUE(Until({&player}, 10, [&] { return player.Count("JoinRandomFailed") == 1; }));
      EXPECT_FALSE(player.In([] { return Room::InRoom(); }));
    }
    // Given up for good: a while later it has not connected again.
    const int connections = loop.connections.load();
    EXPECT_LE(connections, 5) << "the first connection and a few hops";
    // The condition is never true, so this just keeps the player running for half a second, time
    // enough for a further attempt to show.
    Until({&player}, 0.5, [] { return false; });
    EXPECT_EQ(loop.connections.load(), connections);
    // The client counts what it followed and what it gave up.
    const ClientSession::Redirects& hops = player.client->redirects();
    EXPECT_EQ(hops.givenUp, 1u);
    // There was a single chain of redirects, so its length is also the total. With four
    // connections, for example, three hops were followed, the longest chain is 3, and the redirect
    // that was given up adds nothing.
    EXPECT_EQ(hops.followed, static_cast<std::uint64_t>(hops.mostHops));
    EXPECT_GE(hops.mostHops, 1);
    EXPECT_EQ(hops.followed, static_cast<std::uint64_t>(connections - 1))
        << "each hop followed is one more connection; the one given up is none";
  }
}

TEST(RoomClients, AWorkerThatCannotBeReachedFailsTheRequestAndThePlayerStaysWhereItWas) {
  ServerSettings settings = QuietSettings();
  settings.maxConnections = 64;  // one host per worker
  ServerWorkers server(Workers(2, settings));
  ASSERT_TRUE(server.ok()) << server.error();
  // Worker 1's published address leads nowhere (a port nothing listens on).
  std::uint16_t dead = 0;
  {
    EnetClientHost probe(1);
    EnetServerHost bound(0, [](ServerLink& l) { return std::make_unique<RoomServer>(QuietSettings(), l); });
    // The host is destroyed at the end of this block, which leaves a real port number with nothing
    // behind it.
    dead = bound.port();
  }
  // Set before Start, so no redirect can go out with the true port.
  server.directory().SetAddress(1, WorkerAddress{"", dead});
  server.Start();
  Peer owner("owner");
  // The owner uses worker 1's true port, so the far room does exist and the player is redirected
  // towards it.
  ASSERT_TRUE(Welcomed(owner, server.port(1)));
  owner.Send(Room("far"));
  ASSERT_TRUE(Until({&owner}, 5, [&] { return owner.Last<JoinedRoom>(); }));

  GamePeer player("player", At(server.port(0)));
  ASSERT_TRUE(Until({&player}, 10, [&] { return player.In([] { return Room::IsConnectedAndReady(); }); }));
  player.In([] { return Room::JoinRandomRoom(); });
  // A longer wait than elsewhere, as the client first has to give up on a connection that gets no
  // reply.
  ASSERT_TRUE(Until({&player}, 15, [&] { return player.Count("JoinRandomFailed") == 1; }));
  // The first connection was kept while the second was tried, so a failed move costs the player
  // the request and nothing more.
  EXPECT_TRUE(player.In([] { return Room::IsConnectedAndReady() && !Room::InRoom(); }));
  ExpectNothingButTheAnswer(player);
  // Still served where it was: it makes a room of its own there.
  player.In([] { return Room::CreateRoom("near", RoomOptions{true, true, 4, {}}); });
  ASSERT_TRUE(Until({&player}, 5, [&] { return player.In([] { return Room::InRoom(); }); }));
  EXPECT_EQ(server.snapshot(0).rooms, 1u);
}

TEST(ServerWorkers, EveryHostIsOnAPublishedPortAndRedirectsNameNoOther) {
  // Free ports to publish: each bound a moment, then given back.
  auto freePort = [] {
    // The port number is read before the probe is destroyed on return, and from then on it is free
    // for the server to take.
    EnetServerHost probe(0, [](ServerLink& l) { return std::make_unique<RoomServer>(QuietSettings(), l); });
    return probe.port();
  };
  WorkerOptions options = Workers(1);
  options.hostsPerWorker = 2;
  options.hostPeers = 4;  // two connections a host
  options.published = {WorkerAddress{"127.0.0.1", freePort()}};
  // The first host's address comes from `published`; this lists the further hosts of each worker,
  // here one for worker 0.
  options.publishedHosts = {{WorkerAddress{"127.0.0.1", freePort()}}};
  // Read now because options is moved into the server further down.
  const std::set<std::uint16_t> published{options.published[0].port, options.publishedHosts[0][0].port};
  {
    // The same options without the second host's address. The block ends before the real server
    // starts, which has to bind the same ports.
    WorkerOptions short_ = options;
    short_.publishedHosts.clear();
    ServerWorkers unlisted(std::move(short_));
    EXPECT_FALSE(unlisted.ok()) << "a host needs a published port";
    EXPECT_NE(unlisted.error().find("list them all"), std::string::npos) << unlisted.error();
  }
  ServerWorkers server(std::move(options));
  ASSERT_TRUE(server.ok()) << server.error();
  // Compared as sets, so it does not matter which host took which of the two ports.
  EXPECT_EQ(published, (std::set<std::uint16_t>{server.port(0, 0), server.port(0, 1)}));
  server.Start();
  // The first host's share is full: the next connection is sent on, to a published port.
  std::vector<std::unique_ptr<Peer>> peers;
  // Two connections use up the first host's share, although the worker as a whole still has room
  // on its second host.
  for (int i = 0; i < 2; ++i) {
    peers.push_back(std::make_unique<Peer>("p" + std::to_string(i)));
    ASSERT_TRUE(Welcomed(*peers.back(), server.port(0))) << i;
  }
  Peer extra("extra");
  extra.Connect(server.port(0));
  ASSERT_TRUE(Until({&extra}, 5, [&] { return extra.Last<Redirect>() || extra.Last<Welcome>() || extra.closed; }));
  ASSERT_NE(extra.Last<Redirect>(), nullptr);
  // With published addresses a redirect names the host as well as the port, where the unpublished
  // workers of the other tests leave it empty.
  EXPECT_EQ(extra.Last<Redirect>()->host, "127.0.0.1");
  EXPECT_TRUE(published.count(static_cast<std::uint16_t>(extra.Last<Redirect>()->port)));
  // With a single worker, the one other published port is that of its second host.
  EXPECT_NE(extra.Last<Redirect>()->port, server.port(0));
}

}  // namespace
}  // namespace scramble::net::testing
