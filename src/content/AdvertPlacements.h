#pragma once
/// The advert placements and prompts of the scenes: where a free game carries them.
///
/// Lobby: a banner at the bottom, the rewarding placement behind the shop's advert button, an
/// interstitial on the in-room panel's way back, the privacy and rating prompts of a first
/// launch, and a "more games" link. Results: the start interstitial, and a rating prompt on the
/// winner screen for players who have not answered one yet.

#include "platform/engine.h"

namespace scramble {
class Button;
}

namespace scramble::content {

/// `canvas` is the lobby's interface root, `links` the group under its panels where the store
/// link goes; `watchAd` the shop's advert button; `back` the in-room panel's way back to the lobby.
void AddLobbyAdverts(Object& canvas, Object& links, Button& watchAd, Button& back);

/// The results scene's placement; `winnerScreen` is shown when the match has its winner.
void AddResultsAdverts(Object& winnerScreen);

}  // namespace scramble::content
