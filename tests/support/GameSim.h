#pragma once
// Game tests drive whole peers through `scramble::sim::GameSim` (src/sim/GameSim.h): N worlds
// with the game's content on one in-process room server, stepped in lockstep.
//
//   sim::GameSimSettings s;
//   s.peers = 3;                  // s.startScene = "MainScene" by default
//   sim::GameSim sim(s);
//   sim.In(0, [] { ... Room::... / Object::Find(...) ... });   // run code as peer 0
//   sim.RunUntil([&] { return sim.SceneOf(0) == "Game"; }, 30);
//   sim.Kill(2);                  // peer 2's process ends (its connection goes silent)
//   sim.CutConnection(1);         // peer 1 loses its network and goes on running

#include "sim/GameSim.h"
