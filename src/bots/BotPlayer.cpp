#include "bots/BotPlayer.h"
#include "maps/TileTable.h"
#include <cstdio>
#include <cstdlib>

#include "match/BotPath.h"
#include "platform/app.h"
#include "platform/movement.h"
#include "platform/room.h"
#include "platform/touch.h"
#include "platform/ui.h"

namespace scramble::bots {

namespace {
constexpr float kTeleport = 3.0f;     // a jump in position this large is a respawn
constexpr float kRetryFindMatch = 8;  // press again if nothing came of the last press

/// An active, interactable button by object name.
Button* ButtonNamed(std::string_view name) {
  Object* o = Object::Find(name);
  Button* b = o ? o->GetComponent<Button>() : nullptr;
  return b && b->isActiveAndEnabled() && b->interactable() ? b : nullptr;
}

Route RouteOf(const BotPath& path) {
  Route r;
  r.survival = path.survival;
  r.safeCentre = path.WorldSafeCentre();
  r.safeRadius = path.safeRadius;
  for (std::size_t i = 0; i < path.waypoints.size(); ++i) {
    r.points.push_back(RoutePoint{path.WorldPoint(i), path.waypoints[i].jump, path.waypoints[i].radius});
  }
  return r;
}
}  // namespace

void BotPlayer::Awake() {
  steering_.emplace(BotSkill::Draw());
  tactics_.emplace(steering_->skill());
  obstacles_.emplace();
  pressDelay_ = Random::Range(0.4f, 1.5f);
}

void BotPlayer::Start() {
  // The level is set after the skill was drawn: a normal bot keeps the drawn one, so its
  // match is what it was, and the others take no more random numbers for it.
  if (skillLevel == BotSkill::Level::Normal) return;
  steering_.emplace(BotSkill::AtLevel(steering_->skill(), skillLevel));
  tactics_.emplace(steering_->skill());
}

// `since` holds the start time, negative meaning not started. The first call starts it, and the
// result stays true once the time has passed, until the caller sets `since` back to -1.
bool BotPlayer::Waited(float& since, float seconds) {
  const float now = Time::time();
  if (since < 0) since = now;
  return now - since >= seconds;
}

void BotPlayer::Update() {
  chat_.Update();
  const std::string scene = SceneManager::GetActiveScene().name;
  const bool inRoom = Room::InRoom();
  // Counts entries into a room, not frames spent in one.
  if (inRoom && !wasInRoom_) ++matchesStarted_;
  wasInRoom_ = inRoom;
  if (scene == "MainScene") {
    LetGo();
    InLobby();
  } else if (scene == "Game") {
    InRound();
  } else {
    LetGo();
    chores_.Busy(false);  // an interstitial over the results gets closed like anywhere else
  }
}

void BotPlayer::InLobby() {
  if (!choresDecided_) {
    chores_.Decide(nickname, skinVideoChance, skipVideoChance);
    choresDecided_ = true;
  }
  // Prompts and adverts are drawn over everything; then the nickname panel asks.
  if (chores_.Busy(false)) return;
  Object* input = Object::Find("NicknameInput");
  if (input && input->activeInHierarchy()) {
    if (!Waited(nicknameSeen_, pressDelay_)) return;
    if (auto* field = input->GetComponent<InputField>()) field->SetText(nickname);
    if (Button* enter = ButtonNamed("EnterNicknameButton")) enter->Click();
    nicknameSeen_ = -1;
    return;
  }
  nicknameSeen_ = -1;
  if (partySize >= 2 && PartyLobby()) return;
  const bool looking = !Room::InRoom() && matchesStarted_ < matchesToPlay;
  // Not connected (the server was lost, or a connect failed): the button connects again, as a
  // player would press it; only while a connect is under way there is nothing to press.
  const bool ready = Room::IsConnectedAndReady() || Room::State() == ClientState::Disconnected;
  Button* find = looking && ready ? ButtonNamed("FindMatchButton") : nullptr;
  if (!find) findMatchSeen_ = -1;
  // The wait before pressing runs while the bot answers prompts or shops.
  const float delay = findMatchDelay >= 0 ? findMatchDelay : pressDelay_;
  const bool waited = find && Waited(findMatchSeen_, delay);
  if (chores_.Busy(looking && matchesStarted_ == 0)) return;
  const float now = Time::time();
  if (!find || !waited || now - lastPress_ < kRetryFindMatch) return;
  lastPress_ = now;
  find->Click();
}

bool BotPlayer::PartyLobby() {
  if (chores_.Busy(false)) return true;
  const float now = Time::time();
  if (Room::InRoom()) {
    if (!partyHost) return true;
    if (partyRoomSince_ < 0) partyRoomSince_ = now;
    // Everyone in and greeted: a host gives the last one a moment before pressing START.
    if (Room::PlayerCount() < partySize) partyCompleteSince_ = -1;
    else if (partyCompleteSince_ < 0) partyCompleteSince_ = now;
    const bool everyone = partyCompleteSince_ >= 0 && now - partyCompleteSince_ >= kPartyGreeting;
    const bool waitedLong = now - partyRoomSince_ > kPartyPatience && Room::PlayerCount() >= 2;
    if (everyone || waitedLong) {
      if (Button* start = ButtonNamed("StartButton")) {
        if (now - lastPress_ >= pressDelay_) {
          lastPress_ = now;
          start->Click();
        }
      }
    }
    return true;
  }
  partyRoomSince_ = -1;
  partyCompleteSince_ = -1;
  if (matchesStarted_ >= matchesToPlay || !Room::IsConnectedAndReady()) return true;
  if (now - lastPress_ < kRetryFindMatch) return true;
  // The host makes the room; a friend presses JOIN once the friends screen shows it.
  Button* button = ButtonNamed(partyHost ? "PlayWithFriendsButton" : "JoinFriendButton");
  if (!button && !partyHost) {
    // The friends screen shows the way in; open it when the menu has its button.
    Object* canvas = Object::Find("Canvas");
    Object* panel = canvas ? canvas->FindChild("FriendsPanel") : nullptr;
    if (panel && !panel->activeInHierarchy()) {
      if (Button* open = ButtonNamed("FriendsButton")) {
        lastPress_ = now;
        open->Click();
      }
    }
    return true;
  }
  if (!button) return true;
  lastPress_ = now;
  button->Click();
  return true;
}

void BotPlayer::InRound() {
  WalkerController* walker = FindObjectOfType<WalkerController>();
  if (!walker) {
    avatar_ = nullptr;
    LetGo();
    return;
  }
  Object& body = walker->object();
  const Vector3 position = body.position();
  if (avatar_.get() != &body || Distance(position, lastPosition_) > kTeleport) {
    avatar_ = &body;
    steering_->Restart();  // a new avatar, or a respawn
    tactics_->Restart();
    beginner_.Restart();
  }
  lastPosition_ = position;

  const BotPath* path = FindObjectOfType<BotPath>();
  if (!path) {
    LetGo();
    return;
  }
  BotSense sense;
  sense.position = position;
  sense.velocity = walker->velocity();
  sense.grounded = walker->isGrounded();
  sense.cameraYaw = walker->cameraTransform ? walker->cameraTransform->eulerAngles().y : 0;
  sense.time = Time::time();
  const Route route = RouteOf(*path);
  BotCommand c;
  if (beginner) {
    c = beginner_.Think(sense, route);
  } else {
    c = steering_->Think(sense, route);
    if (std::optional<BotCommand> own = tactics_->Think(sense)) c = *own;
    const float awareness = steering_->skill().obstacleAwareness;
    if (awareness < 1 && sense.time >= nextWatchDraw_) {
      watchingObstacles_ = Random::value() < awareness;
      nextWatchDraw_ = sense.time + 1.0f;
    }
    if (watchingObstacles_) obstacles_->Adjust(c, sense, route, walker->momentum());
  }

  if (std::getenv("BOT_TRACE") && FindObjectOfType<TileTable>() && static_cast<int>(sense.time * 50) % 25 == 0) {
    std::fprintf(stderr, "TRACE %s t=%.1f pos=(%.1f,%.1f,%.1f) g=%d cmd=(%.2f,%.2f,%d) broken=%zu held=%zu\n", body.name().c_str(), sense.time, position.x, position.y, position.z, sense.grounded, c.horizontal, c.vertical, c.jump, tactics_->brokenTiles().size(), tactics_->heldTiles().size());
  }
  ScriptedInput& input = TouchControls::Scripted();
  driving_ = true;
  input.SetAxis("Horizontal", c.horizontal);
  input.SetAxis("Vertical", c.vertical);
  if (c.jump && !holdingJump_) input.Hold(KeyCode::Space);
  if (!c.jump && holdingJump_) input.Release(KeyCode::Space);
  holdingJump_ = c.jump;
}

void BotPlayer::LetGo() {
  avatar_ = nullptr;
  // Update calls this every lobby frame; the flag limits ReleaseAll to the first, on the same
  // scripted input that BotChat taps Return on.
  if (!driving_) return;
  TouchControls::Scripted().ReleaseAll();
  holdingJump_ = false;
  driving_ = false;
}

void BotPlayer::OnDisable() { LetGo(); }

}  // namespace scramble::bots
