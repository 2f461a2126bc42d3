#pragma once
/// `LobbyNetworkingManager`: the lobby scene's link to the room service.
///
/// It gives the device a permanent user id ("UserId"), connects to a region, finds or creates a
/// room when the player presses the find-match button, publishes the player's properties on
/// entering the room ("elim" false, "s" the shop's skin), and starts the match `waitTime`
/// seconds after the first player entered: every peer closes and hides the room when its own
/// wait is over (any player may; the first close wins and later ones change nothing), and every
/// peer, the closer included, stores the player count in "NumOfPlayers" and loads "Game" with
/// the room service's level load when the server's close reaches it. The count is thus taken
/// at the same place in the room's traffic on every peer.
///
/// A room it creates carries the room property "modes": five different map indices, one per
/// round, the last never a "Survival" map. The maps are read from `gameModeHandlers` (entry i is
/// the template at "GameModes/GameMode" + i) without creating them.
///
/// Friends meet in a private room: "PLAY WITH FRIENDS" creates a hidden room named by a code
/// (`PrivateRoomCode`), which friends type in (or take from the friends screen) to join it;
/// random join never finds it. A private room has no countdown: its master starts the match
/// (`StartPrivateMatch`, with at least two players) by closing it, or it starts as soon as it
/// is full; a peer knows a room is private by its being hidden when it enters.
///
/// One per lobby scene, a fresh one at each lobby load. Progress shows through the lobby banner
/// (`AlertUI`); failures show "Connection error." for 2 s and go to the developer log.

#include "platform/engine.h"
#include "platform/room.h"

#include <optional>
#include <string>
#include <vector>

namespace scramble {

class Text;

class LobbyNetworkingManager : public Component, public RoomCallbacks {
 public:
  static constexpr const char* kUserIdKey = "UserId";
  static constexpr const char* kCurrentRegionKey = "CurrentRegion";
  static constexpr const char* kModesKey = "modes";
  static constexpr int kDefaultWaitTime = 5;
  /// Rounds in a match: the length of "modes".
  static constexpr int kRounds = 5;

  // --- state ---------------------------------------------------------------------------------
  /// The match start has been triggered on this peer; never cleared while the scene lives.
  bool gameStarted = false;
  /// The wait after entering the room is over and this peer has not closed the room yet.
  bool canStartGame = false;
  /// This peer is in a room that it entered through this component.
  bool joinedRoom = false;
  /// The room this peer is in is a private one (it was hidden when this peer entered).
  bool privateRoom = false;

  // --- editor values -----------------------------------------------------------------------
  /// Seconds between entering a room and closing it; the in-room countdown starts from it.
  int waitTime = kDefaultWaitTime;
  /// Room size when this peer creates a room.
  int maxPlayers = 30;
  /// Always connect to "us" and hide the region choice.
  bool onlyUSRegion = true;
  /// The map templates in map-index order; only their `MapType` is read.
  std::vector<Template> gameModeHandlers;
  /// When set, every room this peer creates plays these map indices in this order instead of
  /// drawn ones (a course under test); it must pass `CheckModes`.
  ByteArray presetModes;
  /// Shows the connected region.
  Ref<Text> regionTxt;
  /// Region choice panel: one button per region, each calling `OnSelectedRegion`.
  Ref<Object> selectRegionUI;
  /// Opens the region choice panel.
  Ref<Object> selectRegionBtn;
  /// The room service's connection settings, taken from its stored settings at start; the fixed
  /// region is overwritten before each connect.
  AppSettings appSettings;

  // --- buttons -------------------------------------------------------------------------------
  /// Joins a random open room (a room is created when none can be joined); joins the lobby or
  /// reconnects first when the connection is not ready for that.
  void FindMatch();
  /// Shows the region choice panel.
  void SelectRegionUI();
  /// Saves the region in "CurrentRegion", reconnects there and hides the region choice panel.
  void OnSelectedRegion(std::string region);
  /// Leaves the room; the lobby returns to its not-in-room state.
  void BackButton();
  /// Creates a private room named by a new code ("PLAY WITH FRIENDS").
  void PlayWithFriends();
  /// Joins the private room of a code the player typed; a code that cannot be one is refused
  /// on the banner without asking the server.
  void JoinWithCode(std::string code);
  /// The private room's START: its master closes the room once two players are in.
  void StartPrivateMatch();
  /// Whether START would start the match now (master of a private room, two players or more).
  bool CanStartPrivateMatch() const;

  // --- internals reachable by name -----------------------------------------------------------
  /// Scheduled `waitTime` seconds after entering a room: the wait is over.
  void StartGameI();
  void UpdateRegionText();
  void ConnectToDesiredRegion();
  /// Room creation, one step per frame over four frames.
  Routine newRoom();

  /// Codes tried when a new private room's code is taken already.
  static constexpr int kPrivateRoomTries = 3;

  /// The five map indices of a new match: five different indices of `gameModeHandlers`, the
  /// last one of a map that is not "Survival". Empty, with an error logged, when the templates
  /// cannot make such a list (fewer than five maps, or no race map).
  std::optional<ByteArray> ChooseModes() const;
  /// What is wrong with `modes` as the maps of a match drawn from `maps` (five different
  /// indices of maps that exist, the last not "Survival"), or "" when nothing is.
  static std::string CheckModes(const ByteArray& modes, const std::vector<Template>& maps);
  /// "america region" for "usx1" and so on: the code without its last two characters, named.
  static std::string RegionDisplayName(std::string_view regionCode);

  // --- engine hooks --------------------------------------------------------------------------
  void Start() override;
  void Update() override;
  const MethodTable* Methods() const override;

  // --- room service notifications ------------------------------------------------------------
  void OnConnectedToMaster() override;
  void OnDisconnected(DisconnectCause cause) override;
  void OnErrorInfo(const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRandomFailed(int code, const std::string& message) override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(int code, const std::string& message) override;
  void OnJoinRoomFailed(int code, const std::string& message) override;
  void OnRoomFlagsUpdate(bool open, bool visible) override;

 private:
  /// Tells the friends' presence which private room this player is in ("" for none).
  void PublishRoomCode(const std::string& code);

  bool creatingPrivate_ = false;
  int privateTries_ = 0;
  std::string publishedCode_;
};

}  // namespace scramble
