/*
 * Connects the lobby to the room service and carries the player from a button press to the round
 * scene. Joining and creating are requests whose answers arrive as notifications, and these take
 * the next step: a failed random join runs `newRoom`, and entering a room sets `joinedRoom`, then
 * publishes the code or schedules the end of the wait. `Update` or the START button closes the
 * room, and `OnRoomFlagsUpdate` loads the round once that close is reported. `Update` also notices
 * that the room was left and clears the per-room flags.
 */
#include "match/LobbyNetworkingManager.h"

#include "match/AlertUI.h"
#include "match/GameModeHandler.h"
#include "match/PrivateRoomCode.h"
#include "online/r_FriendBehaviour.h"
#include "menus/Shop.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/ui.h"

#include <algorithm>

namespace scramble {

namespace {
constexpr const char* kSurvival = "Survival";
constexpr const char* kRoundScene = "Game";
constexpr const char* kConnectionError = "Connection error.";
constexpr const char* kConnecting = "Connecting...";
constexpr const char* kSearching = "Searching for room...";
constexpr const char* kMakingPrivate = "Making a room for friends...";
constexpr const char* kBadCode = "A room code has six letters and digits.";

// What the player reads when a join by code fails, by the server's reason.
std::string JoinByCodeFailure(int code) {
  switch (code) {
    case RoomErrorCode::kNoSuchRoom: return "No room has that code.";
    case RoomErrorCode::kRoomClosed: return "That room's match has started.";
    case RoomErrorCode::kServerFull: return "That room is full.";
    case RoomErrorCode::kRateLimited: return "Too many tries. Wait a moment, then try again.";
    default: return "Could not join that room.";
  }
}
}  // namespace

void LobbyNetworkingManager::Start() {
  appSettings = Room::StoredSettings();
  Cursor::SetVisible(true);
  Cursor::SetLockState(CursorLockMode::None);

  // `OnJoinedRoom` reads this number as an index into the room's maps, so a new lobby begins again
  // at the first round.
  PlayerPrefs::SetInt("GameModeOrder", 0);
  PlayerPrefs::SetString("ChatTxt", "");

  if (selectRegionUI) selectRegionUI->SetActive(false);
  if (selectRegionBtn) selectRegionBtn->SetActive(!onlyUSRegion);
  AlertUI::Hide();

  if (Room::IsConnected()) {
    // Back from a match: the connection is still up.
    UpdateRegionText();
    // Neither the user id nor the region is touched. If the peer is not in the lobby yet,
    // `FindMatch` joins it.
    return;
  }

  if (PlayerPrefs::HasKey(kUserIdKey) && PlayerPrefs::GetString(kUserIdKey).empty()) {
    // Only a non-empty text is ever stored here: a value of another kind is a damaged store,
    // and authenticating with an empty id would not identify the device at all.
    Debug::LogError("LobbyNetworkingManager: the stored \"UserId\" is not a user id; making a new one");
    PlayerPrefs::DeleteKey(kUserIdKey);
  }
  if (!PlayerPrefs::HasKey(kUserIdKey)) {
    PlayerPrefs::SetString(kUserIdKey, std::to_string(Random::Range(10000000, 99999999)));
  }
  // Must come before the connects below, which authenticate with this id.
  Room::SetAuthUserId(PlayerPrefs::GetString(kUserIdKey));

  if (onlyUSRegion) {
    ConnectToDesiredRegion();
  } else if (PlayerPrefs::HasKey(kCurrentRegionKey)) {
    ConnectToDesiredRegion();
    AlertUI::AlertMsg(kConnecting, false);
  } else if (selectRegionUI) {
    // No region is saved yet, so connecting waits for `OnSelectedRegion`, which stores the choice
    // first.
    selectRegionUI->SetActive(true);
  }
}

void LobbyNetworkingManager::ConnectToDesiredRegion() {
  // A live connection may belong to another region, so it is dropped before the new fixed region
  // is used.
  if (Room::IsConnected()) Room::Disconnect();
  appSettings.fixedRegion = onlyUSRegion ? std::string("us") : PlayerPrefs::GetString(kCurrentRegionKey);
  Room::ConnectUsingSettings(appSettings);
  AlertUI::AlertMsg(kConnecting, false);
}

std::string LobbyNetworkingManager::RegionDisplayName(std::string_view regionCode) {
  // "usx1" has four characters, so two remain, "us", and the result is "america region"; an
  // unlisted "jpx1" gives "jp region". The size check keeps the unsigned subtraction from wrapping
  // round on codes shorter than two characters.
  const std::string_view code = regionCode.substr(0, regionCode.size() >= 2 ? regionCode.size() - 2 : 0);
  std::string name(code);
  if (code == "asia") name = "asia";
  else if (code == "eu") name = "europe";
  else if (code == "us") name = "america";
  return name + " region";
}

void LobbyNetworkingManager::UpdateRegionText() {
  if (onlyUSRegion) return;
  if (regionTxt) regionTxt->text = RegionDisplayName(Room::CloudRegion());
}

// Each press takes one step. Only a peer in the lobby searches for a room; the other two branches
// bring the connection nearer to that state and do not remember the request, so the player has to
// press again.
void LobbyNetworkingManager::FindMatch() {
  if (Room::InLobby()) {
    Room::JoinRandomRoom();
    AlertUI::AlertMsg(kSearching, false);
  } else if (Room::IsConnected()) {
    Room::JoinLobby();
  } else {
    ConnectToDesiredRegion();
    Debug::Log("Not ready/connected.");
  }
}

void LobbyNetworkingManager::SelectRegionUI() {
  if (selectRegionUI) selectRegionUI->SetActive(true);
}

void LobbyNetworkingManager::OnSelectedRegion(std::string region) {
  // Saved before connecting, because `ConnectToDesiredRegion` reads the region back from the
  // preferences.
  PlayerPrefs::SetString(kCurrentRegionKey, region);
  ConnectToDesiredRegion();
  if (selectRegionUI) selectRegionUI->SetActive(false);
}

// No flags are reset here: `Update` does that, and cancels the pending start, once the peer is out
// of the room.
void LobbyNetworkingManager::BackButton() { Room::LeaveRoom(); }

void LobbyNetworkingManager::PlayWithFriends() {
  if (Room::InRoom()) return;
  if (Room::InLobby() || Room::IsConnectedAndReady()) {
    // Set before the routine starts, because `newRoom` takes both the room's name and its
    // visibility from this flag.
    creatingPrivate_ = true;
    // Counts the code about to be tried, so `kPrivateRoomTries` limits the total number of codes
    // and not the number of retries.
    privateTries_ = 1;
    AlertUI::AlertMsg(kMakingPrivate, false);
    StartCoroutine(newRoom());
  } else if (Room::IsConnected()) {
    Debug::Log("Not ready yet: on the way back to the lobby.");
  } else {
    ConnectToDesiredRegion();
    Debug::Log("Not ready/connected.");
  }
}

void LobbyNetworkingManager::JoinWithCode(std::string typed) {
  if (Room::InRoom()) return;
  // Checked before the connection, so a mistyped code is reported even while offline. From here on
  // the normalised form is used, not the typed text.
  const std::optional<std::string> code = PrivateRoomCode::Normalise(typed);
  if (!code) {
    AlertUI::AlertMsg(kBadCode, true);
    return;
  }
  if (!Room::InLobby() && !Room::IsConnectedAndReady()) {
    if (Room::IsConnected()) {
      Debug::Log("Not ready yet: on the way back to the lobby.");
      return;
    }
    ConnectToDesiredRegion();
    Debug::Log("Not ready/connected.");
    return;
  }
  // The banner shows only if the request was accepted for sending; a refusal by the server comes
  // later through `OnJoinRoomFailed`.
  if (Room::JoinRoom(*code)) AlertUI::AlertMsg("Joining room " + *code + "...", false);
}

// Shared by the panel's START button, the button's handler and the automatic start of a full room,
// so all three follow one rule. The open and `gameStarted` tests rule out starting the same room
// twice.
bool LobbyNetworkingManager::CanStartPrivateMatch() const {
  return joinedRoom && privateRoom && !gameStarted && Room::InRoom() && Room::IsOpen() &&
         Room::IsMasterClient() && Room::PlayerCount() >= 2;
}

void LobbyNetworkingManager::StartPrivateMatch() {
  // Asked again because the button's visibility was decided in an earlier frame, and a player may
  // have left since.
  if (!CanStartPrivateMatch()) return;
  // A private room is hidden already: closing it is the start signal every peer waits for.
  Room::SetOpen(false);
}

void LobbyNetworkingManager::PublishRoomCode(const std::string& code) {
  // `Update` calls this with "" on every frame outside a room; the comparison lets only real
  // changes reach the friends' presence.
  if (code == publishedCode_) return;
  publishedCode_ = code;
  r_FriendBehaviour::SetRoomCode(code);
}

std::string LobbyNetworkingManager::CheckModes(const ByteArray& modes, const std::vector<Template>& maps) {
  if (modes.size() != static_cast<std::size_t>(kRounds)) {
    return "a match has " + std::to_string(kRounds) + " maps, not " + std::to_string(modes.size());
  }
  for (std::size_t round = 0; round < modes.size(); ++round) {
    const int index = modes[round];
    // The index comes from a byte and cannot be negative, so only the upper end is tested. An
    // index past the end, an empty template and one without a handler all end as a null handler
    // and get the same message.
    const Template* templ = index < static_cast<int>(maps.size()) ? &maps[static_cast<std::size_t>(index)] : nullptr;
    const GameModeHandler* handler = templ && *templ ? templ->Peek<GameModeHandler>() : nullptr;
    if (!handler) return "map " + std::to_string(index) + " does not exist";
    // The count includes the entry itself, so 1 is normal. With 3, 1, 3, 0, 2 the first round
    // already finds two 3s and reports map 3.
    if (std::count(modes.begin(), modes.end(), modes[round]) > 1) {
      return "map " + std::to_string(index) + " is played twice";
    }
    if (round + 1 == modes.size() && handler->MapType == kSurvival) {
      return "the last map, " + std::to_string(index) + " (" + handler->MapName + "), is a \"Survival\" map";
    }
  }
  return {};
}

std::optional<ByteArray> LobbyNetworkingManager::ChooseModes() const {
  if (!presetModes.empty()) {
    // A bad preset stops the match from being made; it does not fall back to drawn maps, so a
    // course under test is never silently replaced.
    if (std::string problem = CheckModes(presetModes, gameModeHandlers); !problem.empty()) {
      Debug::LogError("LobbyNetworkingManager: the preset maps cannot make a match: " + problem);
      return std::nullopt;
    }
    return presetModes;
  }
  // Both lists hold template indices, and each entry here is also in `allIndices`. Skipped
  // templates leave gaps, so a position in either list is not a map index.
  std::vector<int> raceIndices;
  std::vector<int> allIndices;
  // A map index travels as a byte, so only the first 256 templates can be played.
  const int count = std::min(static_cast<int>(gameModeHandlers.size()), 256);
  for (int i = 0; i < count; ++i) {
    const Template& templ = gameModeHandlers[static_cast<std::size_t>(i)];
    const GameModeHandler* handler = templ ? templ.Peek<GameModeHandler>() : nullptr;
    if (!handler) {
      Debug::LogError("LobbyNetworkingManager: map template " + std::to_string(i) +
                      " has no GameModeHandler; it is left out of the match");
      continue;
    }
    if (handler->MapType != kSurvival) raceIndices.push_back(i);
    allIndices.push_back(i);
  }
  // Five usable maps fill the rounds without repeats, and one race is needed for the last. Six
  // maps that are all "Survival" fail on the second test.
  if (allIndices.size() < static_cast<std::size_t>(kRounds) || raceIndices.empty()) {
    Debug::LogError("LobbyNetworkingManager: cannot choose the maps of a match from " +
                    std::to_string(allIndices.size()) + " maps (" + std::to_string(raceIndices.size()) +
                    " not \"Survival\"); set at least five maps, one of them not \"Survival\", "
                    "in `gameModeHandlers`");
    return std::nullopt;
  }

  ByteArray modes(kRounds);
  // The last round is always a race.
  const int last = raceIndices[static_cast<std::size_t>(Random::Range(0, static_cast<int>(raceIndices.size())))];
  modes[kRounds - 1] = static_cast<std::uint8_t>(last);
  // The last map is drawn first and taken out of the pool, so the earlier rounds can neither
  // repeat it nor use up the only race. With maps 0 to 5 and races 2 and 4, drawing 4 leaves 0, 1,
  // 2, 3, 5 for the other four rounds.
  std::erase(allIndices, last);
  for (int round = 0; round < kRounds - 1; ++round) {
    // At least four indices are left when the loop starts and each pass removes one, so the fourth
    // draw still has one to choose from.
    const auto at = static_cast<std::size_t>(Random::Range(0, static_cast<int>(allIndices.size())));
    modes[static_cast<std::size_t>(round)] = static_cast<std::uint8_t>(allIndices[at]);
    allIndices.erase(allIndices.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return modes;
}

Routine LobbyNetworkingManager::newRoom() {
  // Frame 1: the room's name and options. A private room is hidden and named by its code.
  const std::string roomName =
      creatingPrivate_ ? PrivateRoomCode::Make() : std::to_string(Random::Range(1000000, 9999999));
  // These options live in the routine across its waits. `creatingPrivate_` is read only before the
  // first wait, so a later change to it cannot make a room with a code for a name but public
  // visibility.
  RoomOptions options;
  options.isOpen = true;
  options.isVisible = !creatingPrivate_;
  options.maxPlayers = maxPlayers;
  Table customProperties;
  co_await NextFrame();

  // Frame 2: the maps of the five rounds, from the templates.
  const std::optional<ByteArray> modes = ChooseModes();
  if (!modes) {
    // No request is sent, so no notification would come to take the banner down.
    AlertUI::Hide();
    co_return;
  }
  co_await NextFrame();

  // Frame 3: into the room's properties, so a joiner reads them on entering.
  customProperties.Set(kModesKey, Value(*modes));
  co_await NextFrame();

  // Frame 4: create it.
  options.customRoomProperties = std::move(customProperties);
  // The outcome arrives in `OnCreatedRoom` or `OnCreateRoomFailed`; the latter may run this whole
  // routine again with a new code.
  Room::CreateRoom(roomName, options);
}

// Only raises a flag. The close itself is left to `Update`, which first checks that the peer is
// still in a room.
void LobbyNetworkingManager::StartGameI() { canStartGame = true; }

void LobbyNetworkingManager::Update() {
  if (!Room::InRoom()) {
    canStartGame = false;
    joinedRoom = false;
    privateRoom = false;
    // Without this, a wait begun in a room that was left would end in the next one: leaving after
    // 3 s of a 5 s wait and joining another room at once would close that room after 2 s.
    CancelInvoke("StartGameI");
    PublishRoomCode("");
  }
  // Also true inside a room whose maps `OnJoinedRoom` refused, so such a room is never closed from
  // here.
  if (!joinedRoom) return;

  if (privateRoom) {
    // No countdown: START, or a full room, which nobody else can join anyway.
    if (CanStartPrivateMatch() && Room::PlayerCount() >= Room::MaxPlayers()) StartPrivateMatch();
    return;
  }

  if (canStartGame && !gameStarted) {
    // Any player of the room may close it; a close that another peer made first changes nothing.
    Room::SetOpen(false);
    // Both calls are needed: `OnRoomFlagsUpdate` ignores a public room that is closed but still
    // visible.
    Room::SetVisible(false);
    canStartGame = false;
  }
}

void LobbyNetworkingManager::OnRoomFlagsUpdate(bool open, bool visible) {
  // The match starts on every peer, this one's own close included, as the server's close
  // reaches it: the players that the server let in before the close have entered here too and
  // none can enter after it, so every peer counts the same players.
  if (!joinedRoom || gameStarted || open || visible) return;
  PublishRoomCode("");
  PlayerPrefs::SetInt("NumOfPlayers", Room::PlayerCount());
  // Set before the level load, so a further flags notice stops at the test above and cannot load
  // the scene twice.
  gameStarted = true;
  Room::LoadLevel(kRoundScene);
}

// --- room service notifications ----------------------------------------------------------------

void LobbyNetworkingManager::OnConnectedToMaster() {
  UpdateRegionText();
  AlertUI::Hide();
  Debug::Log("Connected to master");
  Debug::Log(Room::CloudRegion() + " region.");
  // `FindMatch` searches for a room only from the lobby, so it is joined as soon as the connection
  // is up.
  Room::JoinLobby();
}

void LobbyNetworkingManager::OnDisconnected(DisconnectCause) { AlertUI::AlertMsg(kConnectionError, true); }

void LobbyNetworkingManager::OnErrorInfo(const std::string&) { AlertUI::AlertMsg(kConnectionError, true); }

void LobbyNetworkingManager::OnJoinRandomFailed(int, const std::string&) {
  // A private attempt that ended without maps leaves this flag set; uncleared, it would make the
  // room created here hidden.
  creatingPrivate_ = false;
  StartCoroutine(newRoom());
}

void LobbyNetworkingManager::OnJoinRoomFailed(int code, const std::string& message) {
  Debug::Log("Join room by code failed: " + message);
  AlertUI::AlertMsg(JoinByCodeFailure(code), true);
}

void LobbyNetworkingManager::OnCreatedRoom() {
  AlertUI::Hide();
  Debug::Log("Created room");
}

void LobbyNetworkingManager::OnCreateRoomFailed(int code, const std::string&) {
  Debug::Log("Create Room failed");
  // Only a name clash is worth a new draw. `privateTries_` goes from 1 to 3, and a clash on the
  // third code falls through to giving up. The flag stays set during retries so that `newRoom`
  // makes a code again.
  if (creatingPrivate_ && code == RoomErrorCode::kRoomNameTaken && privateTries_ < kPrivateRoomTries) {
    // Another private room has that code: draw another.
    ++privateTries_;
    StartCoroutine(newRoom());
    return;
  }
  creatingPrivate_ = false;
  AlertUI::Hide();
}

void LobbyNetworkingManager::OnJoinedRoom() {
  const Value* modes = Room::RoomProperties().Find(kModesKey);
  const ByteArray* maps = modes ? modes->As<ByteArray>() : nullptr;
  // Tested before `joinedRoom` is set: returning here leaves the peer in the room, but `Update`
  // and `OnRoomFlagsUpdate` then do nothing for it.
  if (!maps || maps->size() != static_cast<std::size_t>(kRounds)) {
    Debug::LogError("LobbyNetworkingManager: the room's \"modes\" is " +
                    (modes ? modes->ToString() : std::string("missing")) +
                    ", not five map indices; this room cannot start a match");
    return;
  }
  const int round = PlayerPrefs::GetInt("GameModeOrder");
  // The stored round number is used only for this log line, and the range test keeps an odd stored
  // value from indexing outside the five maps.
  if (round >= 0 && round < kRounds) Debug::Log(std::to_string((*maps)[static_cast<std::size_t>(round)]));

  joinedRoom = true;
  // A public room is closed before it is hidden, so being hidden while still open marks a private
  // one.
  privateRoom = !Room::IsVisible() && Room::IsOpen();
  creatingPrivate_ = false;
  AlertUI::InRoomUI();
  Debug::Log("Join room successful");

  int skin = 0;
  if (Shop* shop = Shop::instance.get().get()) {
    skin = shop->currentId;
  } else {
    Debug::LogError("LobbyNetworkingManager: no skin shop in the lobby; publishing skin 0");
  }
  Room::SetLocalPlayerProperties(Table{{"elim", Value(false)}, {"s", Value(static_cast<std::int32_t>(skin))}});

  if (privateRoom) {
    // Friends find the room through this player's presence.
    PublishRoomCode(Room::RoomName());
    // Leaves before the scheduling below, so no timed start is ever set for a private room.
    return;
  }
  // Runs on this peer's own clock from its own entry; `Update` cancels it if the room is left
  // first.
  Invoke("StartGameI", static_cast<float>(waitTime));
}

const MethodTable* LobbyNetworkingManager::Methods() const {
  // Built on the first call and shared by all instances. The text "StartGameI" also appears in
  // `Invoke` and `CancelInvoke`, so a rename has to change all of them together.
  static const MethodTable table =
      MethodTable::Of<LobbyNetworkingManager>()
          .Invokable("FindMatch", &LobbyNetworkingManager::FindMatch)
          .Invokable("SelectRegionUI", &LobbyNetworkingManager::SelectRegionUI)
          .Invokable("OnSelectedRegion", &LobbyNetworkingManager::OnSelectedRegion)
          .Invokable("BackButton", &LobbyNetworkingManager::BackButton)
          .Invokable("PlayWithFriends", &LobbyNetworkingManager::PlayWithFriends)
          .Invokable("JoinWithCode", &LobbyNetworkingManager::JoinWithCode)
          .Invokable("StartPrivateMatch", &LobbyNetworkingManager::StartPrivateMatch)
          .Invokable("StartGameI", &LobbyNetworkingManager::StartGameI)
          .Invokable("UpdateRegionText", &LobbyNetworkingManager::UpdateRegionText)
          .Invokable("ConnectToDesiredRegion", &LobbyNetworkingManager::ConnectToDesiredRegion);
  return &table;
}

}  // namespace scramble
