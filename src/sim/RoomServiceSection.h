#pragma once
/// The room service's part of the match report: the player count that each peer stored when the
/// match started ("NumOfPlayers", which sets the places of every round and must be the same on
/// every peer of a room) and how often the server marked a player inactive (a link that works
/// should never be; a peer that lost its connection is).

#include "sim/ReportSection.h"

namespace scramble::sim {

std::unique_ptr<ReportSection> MakeRoomServiceSection();

}  // namespace scramble::sim
