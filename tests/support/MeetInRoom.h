#pragma once
// Brings the peers of a test harness into one room the way players arrive: all connect, the
// first creates the room with its "modes", the others join the lobby and then a random room one
// after the other; then each peer runs its own set-up and everybody waits until all see the
// full room. `Sim` offers In(i, f), RunUntilAll(done(i), seconds, peers) and RunFor(seconds).

#include "platform/room.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace scramble::testing {

struct RoomMeeting {
  std::string roomName = "room";
  ByteArray modes;
  std::function<AppSettings()> settings = [] { return Room::StoredSettings(); };
  std::function<std::string(int)> nickname = [](int i) { return "Player" + std::to_string(i); };
  /// Runs as peer i once it is in the room (player properties, preferences).
  std::function<void(int)> setUp = [](int) {};
};

template <class Sim>
void MeetInRoom(Sim& sim, int peers, const RoomMeeting& meeting) {
  for (int i = 0; i < peers; ++i) {
    sim.In(i, [&] {
      Room::SetLocalNickname(meeting.nickname(i));
      Room::ConnectUsingSettings(meeting.settings());
    });
  }
  ASSERT_TRUE(sim.RunUntilAll([](int) { return Room::IsConnectedAndReady(); }, 10));
  sim.In(0, [&] {
    RoomOptions options;
    options.maxPlayers = 30;
    options.customRoomProperties.Set("modes", Value(meeting.modes));
    Room::CreateRoom(meeting.roomName, options);
  });
  ASSERT_TRUE(sim.RunUntilAll([](int) { return Room::InRoom(); }, 10, {0}));
  for (int i = 1; i < peers; ++i) {
    sim.In(i, [] { Room::JoinLobby(); });
    ASSERT_TRUE(sim.RunUntilAll([](int) { return Room::InLobby(); }, 10, {i}));
    sim.In(i, [] { Room::JoinRandomRoom(); });
    ASSERT_TRUE(sim.RunUntilAll([](int) { return Room::InRoom(); }, 10, {i}));
  }
  for (int i = 0; i < peers; ++i) sim.In(i, [&] { meeting.setUp(i); });
  ASSERT_TRUE(sim.RunUntilAll([&](int) { return Room::PlayerCount() == peers; }, 10));
  sim.RunFor(0.5);
}

}  // namespace scramble::testing
