#pragma once
/// The map templates of the rounds, "GameModes/GameMode<N>": plain-geometry races and survival
/// arenas. Map indices 0-3 are races, 4-5 survival maps; maps with obstacles and floors of their
/// own take the indices after these.

#include "platform/engine.h"

namespace scramble::content {

/// Registers the map templates "GameModes/GameMode<N>", N from 0 up, contiguous.
void AddMapTemplates(Content& content);

/// One builder per map, each in its own file.
void BuildRushRoad(Object& root);        // 0: race, a long road with two gaps and a climb
void BuildZigzagClimb(Object& root);     // 1: race, zigzag platforms and ramps
void BuildIslandHop(Object& root);       // 2: race, jumps between islands of rising height
void BuildStaircaseSprint(Object& root); // 3: race, walls to weave through, steps, a descent
void BuildLastStand(Object& root);       // 4: survival, one life, a square arena swept by two arms
void BuildRingArena(Object& root);       // 5: survival, one life, a swept square, wings on ball-swept bridges
void BuildHexDrop(Object& root);         // 6: survival, one life, three floors of vanishing hex plates
void BuildHexRebound(Object& root);      // 7: survival, one life, hex plates that come back, a preset ring
void BuildTileTrail(Object& root);       // 8: race, a tile field whose preset decides which tiles hold
void BuildDoorDash(Object& root);        // 9: race, five walls of dash doors
void BuildFruitFrenzy(Object& root);     // 10: survival, one life, an arena under fruit rain
void BuildBumperBash(Object& root);      // 11: race, bumpers, swinging gates, spinners, slime, jump pads
void BuildSpinCycle(Object& root);       // 12: race, conveyor, turning disc, sweepers, pendulum balls
void BuildSpinOut(Object& root);         // 13: survival, one life, an island swept by arms and balls

}  // namespace scramble::content
