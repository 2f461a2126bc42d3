#pragma once
// The one multi-peer harness of the game's tests: `scramble::sim::GameSim` (src/sim/GameSim.h),
// N worlds on one in-process room server, stepped in lockstep. Suites keep thin helpers of
// their own on top of it (tests/avatar/AvatarSim.h, tests/match/LobbyWorlds.h,
// tests/match/RoundSim.h) and bring peers into a room with support/MeetInRoom.h.
//
//   sim::GameSimSettings s;
//   s.peers = 3;                  // s.startScene = "MainScene" by default; s.content, s.link, s.setUpPeer
//   sim::GameSim sim(s);
//   sim.In(0, [] { ... Room::... / Object::Find(...) ... });   // run code as peer 0
//   sim.RunUntil([&] { return sim.SceneOf(0) == "Game"; }, 30);
//   sim.RunUntilAll([](int i) { return Room::InRoom(); }, 10);  // each peer's check as that peer
//   World& late = sim.AddPeer();  // one more peer, set up as the others
//   sim.Kill(2);                  // peer 2's process ends (its connection goes silent)
//   sim.CutConnection(1);         // peer 1 loses its network and goes on running

#include "sim/GameSim.h"
