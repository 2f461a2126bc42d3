#pragma once
/// `RoomHandler`: the round view of the round scene ("Game"), a scene view owned by the master
/// client.
///
/// It brings every peer into the same round at one moment: 6 s after the round scene started on
/// the master client, the master announces "LoadMap" with a server time 1 s ahead; every peer
/// creates the map at that server time and shows the start countdown 13 s after it. A peer that
/// hears of it late loads at once and shortens its countdown by the lateness (more than 10 s
/// late, or for the time 0 that a master who took over mid-way sends, the countdown comes 5 s
/// after the load). The master repeats the announcement every 2 s for as long as the round
/// scene runs, so that a peer whose round scene starts after it (back from a lost link, or a
/// slow load) still loads the map; the others have loaded and ignore it. It relays the master client's random choices for the dash-doors, tile and
/// fruit maps, and on "EliminatedScene" switches every peer to the results scene once.
///
/// Every RPC of this view is honoured only when the master client sent it: these decisions are
/// the master's alone.

#include "platform/engine.h"
#include "platform/room.h"

namespace scramble {

class RoomHandler : public Component {
 public:
  /// The scene view number of the round view in the round scene.
  static constexpr int kRoundViewId = 2;

  Ref<NetView> pView;               ///< the round view (this object's scene view)
  bool masterClientOnStart = false; ///< master client when created: decides the load time sent
  float tToLoadMap = 6;             ///< seconds before the master sends "LoadMap"; 1e6 once sent
  bool loadedMap = false;           ///< "LoadMap" has been handled here
  double loadTime = 0;              ///< the load moment it was handled with
  float tToRepeat = 2;              ///< master, once loaded: seconds to the next repeat
  bool canSendRandomNums = true;    ///< the map's random numbers were not sent or received yet
  bool loaded = false;              ///< the switch to the results scene has been made

  void Awake() override;
  void Update() override;

  // --- RPCs of the round view ----------------------------------------------------------------
  /// Loads the round's map at server time `pTime` (0: at once) and schedules the countdown.
  void LoadMap(double pTime, const CallInfo& info);
  /// Master: destroys all networked objects. Everyone: loads "Eliminated", once.
  void EliminatedScene(const CallInfo& info);
  /// Hands the master's door draw to the dash-doors map once it exists.
  void OnDashDoorsRandom(IntArray numbers, const CallInfo& info);
  /// Starts the master's floor preset on the tile map once it exists.
  void OnTilesRandom(std::uint8_t preset, const CallInfo& info);
  /// Passes a fruit launch to the fruit-rain map, if this round has one.
  void SpawnFruit(ByteArray fruit, ByteArray spawnPoint, const CallInfo& info);

  const MethodTable* Methods() const override;

 private:
  /// Whether a call of this view came from the master client (or from this peer itself).
  bool FromMaster(const CallInfo& info, std::string_view rpc) const;
  Routine WaitForDoors(IntArray numbers);
  Routine WaitForTiles(std::uint8_t preset);
};

}  // namespace scramble
