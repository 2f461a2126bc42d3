// The platform's `Room` facade: the room client of the current world.
#include "net/client/RoomClient.h"

namespace scramble {

namespace {
// Looked up again on each call, so the facade keeps no client of its own and follows whichever
// world is current.
net::RoomClient& Client() { return World::Current().Service<net::RoomClient>(); }
// Gives the functions that return a `const Table&` something that outlives the call when there is
// no room or player to refer to.
const Table& EmptyTable() {
  static const Table empty;
  return empty;
}
}  // namespace

AppSettings Room::StoredSettings() { return Client().storedSettings(); }
void Room::SetAuthUserId(std::string userId) { Client().SetAuthUserId(std::move(userId)); }
bool Room::ConnectUsingSettings(const AppSettings& settings) { return Client().ConnectUsingSettings(settings); }
void Room::Disconnect() { Client().Disconnect(); }
ClientState Room::State() { return Client().state(); }
bool Room::IsConnected() { return Client().IsConnected(); }
bool Room::IsConnectedAndReady() { return Client().IsConnectedAndReady(); }
// True in the JoinedLobby state alone; being in a room does not count as being in the lobby.
bool Room::InLobby() { return Client().state() == ClientState::JoinedLobby; }
bool Room::InRoom() { return Client().InRoom(); }
std::string Room::CloudRegion() { return Client().CloudRegion(); }

bool Room::JoinLobby() { return Client().JoinLobby(); }
bool Room::JoinRandomRoom() { return Client().JoinRandomRoom(); }
bool Room::CreateRoom(std::string_view name, const RoomOptions& options) { return Client().CreateRoom(name, options); }
// The platform's error codes and the protocol's reasons must share their numbers. Renumbering one
// side alone stops the build here.
static_assert(RoomErrorCode::kRateLimited == static_cast<int>(net::Reason::RateLimited));
static_assert(RoomErrorCode::kRoomNameTaken == static_cast<int>(net::Reason::RoomNameTaken));
static_assert(RoomErrorCode::kServerFull == static_cast<int>(net::Reason::ServerFull));
static_assert(RoomErrorCode::kRoomClosed == static_cast<int>(net::Reason::RoomClosed));
static_assert(RoomErrorCode::kNoSuchRoom == static_cast<int>(net::Reason::NoSuchRoom));

bool Room::JoinRoom(std::string_view name) { return Client().JoinRoom(name); }
bool Room::LeaveRoom() { return Client().LeaveRoom(); }

// The client's room() is null while not in a room, and this and the next queries turn that into an
// empty or zero answer. A caller that must tell "no room" from such a value asks InRoom().
std::string Room::RoomName() {
  const auto* r = Client().room();
  return r ? r->name : std::string();
}
int Room::PlayerCount() {
  const auto* r = Client().room();
  // Inactive players are counted too: going inactive sets a mark on the player and does not remove
  // the entry.
  return r ? static_cast<int>(r->players.size()) : 0;
}
int Room::MaxPlayers() {
  const auto* r = Client().room();
  return r ? r->maxPlayers : 0;
}
bool Room::IsOpen() {
  const auto* r = Client().room();
  return r && r->open;
}
bool Room::IsVisible() {
  const auto* r = Client().room();
  return r && r->visible;
}
// Nothing is returned here or by SetVisible, so a refusal shows up only in the developer log.
void Room::SetOpen(bool open) { Client().SetOpen(open); }
void Room::SetVisible(bool visible) { Client().SetVisible(visible); }
// In a room this refers to the live table and is not a copy, so later property changes show
// through it. Copy the table to keep a snapshot.
const Table& Room::RoomProperties() {
  const auto* r = Client().room();
  return r ? r->properties : EmptyTable();
}
const Value* Room::GetRoomProperty(std::string_view key) { return RoomProperties().Find(key); }
void Room::SetRoomProperties(const Table& changes) { Client().SetRoomProperties(changes); }

PlayerHandle Room::LocalPlayer() { return Client().LocalPlayer(); }
std::vector<PlayerHandle> Room::PlayerList() { return Client().PlayerList(); }
bool Room::IsInRoom(PlayerHandle player) {
  const auto* r = Client().room();
  // Only presence is tested, so an inactive player is still in the room.
  return r && r->players.count(player.actorNumber) > 0;
}
bool Room::IsInactive(PlayerHandle player) {
  const auto* p = Client().FindPlayer(player);
  // The mark alone is not enough: a player without an entry in the room's player map is reported
  // as not inactive, even if FindPlayer still returns a record for the handle.
  return p && p->inactive && IsInRoom(player);
}
std::string Room::Nickname(PlayerHandle player) {
  const auto* p = Client().FindPlayer(player);
  return p ? p->nickname : std::string();
}
std::string Room::LocalNickname() { return Client().localNickname(); }
void Room::SetLocalNickname(std::string nickname) { Client().SetLocalNickname(std::move(nickname)); }
// An unknown player and a player without properties both give an empty table; IsInRoom() tells
// them apart.
const Table& Room::PlayerProperties(PlayerHandle player) {
  const auto* p = Client().FindPlayer(player);
  return p ? p->properties : EmptyTable();
}
const Value* Room::GetPlayerProperty(PlayerHandle player, std::string_view key) {
  return PlayerProperties(player).Find(key);
}
void Room::SetLocalPlayerProperties(const Table& changes) { Client().SetLocalPlayerProperties(changes); }

bool Room::IsMasterClient() { return Client().IsMasterClient(); }
PlayerHandle Room::MasterClient() { return Client().MasterClient(); }
// True means the request was sent, not that the role has moved. MasterClient() changes when the
// server's MasterSwitched is delivered.
bool Room::SetMasterClient(PlayerHandle player) { return Client().SetMasterClient(player); }

double Room::Time() { return Client().Time(); }
void Room::LoadLevel(std::string_view sceneName) { Client().LoadLevel(sceneName); }

Object* Room::Instantiate(std::string_view resourcePath, const Vector3& position, const Quaternion& rotation) {
  return Client().Instantiate(resourcePath, position, rotation);
}
void Room::Destroy(Object& object) { Client().Destroy(object); }
void Room::DestroyAll() { Client().DestroyAll(); }
int Room::SerializationRate() { return Client().serializationRate(); }
void Room::SetSerializationRate(int perSecond) { Client().SetSerializationRate(perSecond); }

}  // namespace scramble
