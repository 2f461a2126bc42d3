#include "avatar/PlayerNetManager.h"

#include "avatar/AvatarPose.h"
#include "avatar/FloorContact.h"
#include "avatar/PlayerAudio.h"
#include "avatar/PlayerCamera.h"
#include "avatar/PlayerInput.h"
#include "match/GameNetManager.h"
#include "platform/animation.h"
#include "platform/app.h"
#include "platform/movement.h"
#include "platform/physics.h"
#include "platform/ui.h"

#include <cmath>
#include <cstring>
#include <string>

namespace scramble {

const MethodTable* PlayerNetManager::Methods() const {
  static const MethodTable table =
      MethodTable::Of<PlayerNetManager>()
          .Invokable("EnableControls", &PlayerNetManager::EnableControls)
          .Invokable("OnHit", &PlayerNetManager::OnHit);
  return &table;
}

// A copy without a view counts as remote. Awake therefore fetches `pView` before its first call
// here; asked earlier, the owner's copy would be stripped like a remote one.
bool PlayerNetManager::IsMine() const {
  const NetView* view = pView.get();
  return view && view->isMine();
}

void PlayerNetManager::Awake() {
  if (auto* floor = FindObjectOfType<HexWalkoverFloor>()) ht = dynamic_cast<Component*>(floor);
  awakeTiles_ = &WalkoverTile::AwakeTiles();
  pView = GetComponent<NetView>();
  Object& self = object();
  childT = self.childCount() > 0 ? self.GetChild(0) : nullptr;
  // Until the owner's first state arrives, a copy rests where it was created.
  desiredPos = self.position();
  desiredRot = childT ? childT->rotation() : self.rotation();

  if (!IsMine()) {
    for (const Ref<Component>& owned : toDestroy) {
      if (Component* c = owned.get()) Destroy(c);
    }
    if (self.childCount() > 1) Destroy(self.GetChild(1));
    // A remote copy goes only where the stream puts it and barely gets in anyone's way: a
    // kinematic stand-in that the local avatar bumps into, that fruit hits and that door
    // pieces feel, but that never touches the level or the other copies.
    if (auto* body = GetComponent<Rigidbody>()) body->SetStandIn(true);
    if (auto* capsule = GetComponent<CapsuleCollider>()) capsule->SetRadius(kRemoteCapsuleRadius);
    return;
  }
  adwc = GetComponent<WalkerController>();
  if (auto* input = GetComponent<PlayerInput>()) input->useInput = false;
}

void PlayerNetManager::Start() {
  Object& self = object();
  if (IsMine()) animator = GetComponentInChildren<Animator>(true);

  const PlayerHandle owner = pView ? pView->owner() : PlayerHandle{};
  const std::string nickname = Room::Nickname(owner);
  self.SetName(nickname);

  if (Text* label = GetComponentInChildren<Text>(true)) {
    const bool mine = IsMine();
    label->richText = false;  // a nickname shows as typed, tags and all
    label->text = mine ? "" : nickname;
    label->object().SetActive(!mine);
  }

  // Registration follows SetName, so the object already carries its nickname when the round
  // receives it.
  if (auto* net = FindObjectOfType<GameNetManager>()) net->RegisterPlayer(owner, &self);
}

void PlayerNetManager::Update() {
  const bool mine = IsMine();
  if (mine) {
    Probe();
  } else if (++framesSinceProbe_ >= kRemoteProbeFrames ||
             SqrMagnitude(object().position() - lastProbePos_) >= kRemoteProbeStride * kRemoteProbeStride) {
    framesSinceProbe_ = 0;
    lastProbePos_ = object().position();
    // Only tiles hear a remote copy's probe (the platforms read the owner's copy, and the
    // floor breaks by the owner's steps alone). The schedule above runs on regardless, so a
    // tile that wakes later hears the copy on it.
    if (*awakeTiles_ > 0) Probe();
  }
  const float now = Time::time();
  if (mine) {
    if (hitSound && now - lastTimeHit >= kFlagHold) hitSound = false;
    if (jumpSound && now - lastTimeJump >= kFlagHold) jumpSound = false;
    return;
  }
  const float t = Clamp01(Time::deltaTime() * kSmoothing);
  Object& self = object();
  // The targets are checked where they come in; a step that is not finite is still never taken.
  // The pivot turns first: no rotation depends on where the avatar stands, and the move after
  // it then finds the pivot's kept pose already stale.
  if (Object* pivot = childT.get()) {
    if (const Quaternion next = Lerp(pivot->rotation(), desiredRot, t); IsFinite(next)) TurnPivot(*pivot, next);
  }
  if (const Vector3 next = Lerp(self.position(), desiredPos, t); IsFinite(next)) self.SetPosition(next);
}

void PlayerNetManager::TurnPivot(Object& pivot, const Quaternion& rotation) {
  // The local rotation that SetRotation gives depends on the rotation asked for and the
  // parent's alone: a copy that has come round to its target asks for the same one frame after
  // frame, and gets the local rotation it already has.
  const Object* parent = pivot.parent();
  const Quaternion parentRotation = parent ? parent->rotation() : Quaternion{1, 0, 0, 0};
  auto same = [](const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  if (turned_ && same(rotation, turnAsked_) && same(parentRotation, turnParent_) &&
      same(pivot.localRotation(), turnGot_)) {
    return;
  }
  pivot.SetRotation(rotation);
  turned_ = true;
  turnAsked_ = rotation;
  turnParent_ = parentRotation;
  turnGot_ = pivot.localRotation();
}

void PlayerNetManager::Probe() {
  RaycastHit hit;
  if (!Physics::Raycast(object().position() + vec3::up * kProbeLift, vec3::down, hit, kProbeLength)) {
    return;
  }
  Object* under = hit.object.get();
  standingPlatform = under;
  if (!under) return;
  const FloorStep step{&object(), IsMine()};
  if (under->CompareTag("Tile")) {
    for (std::size_t i = 0; i < under->componentCount(); ++i) {
      if (auto* tile = dynamic_cast<WalkoverTile*>(under->GetComponentAt(i))) tile->OnWalkover(step);
    }
  } else if (under->CompareTag("Hex") && step.owned) {
    if (auto* floor = dynamic_cast<HexWalkoverFloor*>(ht.get())) floor->OnWalkedOver(under->name(), step);
  }
}

void PlayerNetManager::EnableControls() {
  if (auto* input = GetComponent<PlayerInput>()) input->useInput = true;
  if (auto* camera = GetComponentInChildren<PlayerCamera>(true)) camera->Enable();
}

// A repeated hit restarts the hold: hits at 10.0 and 10.3 keep the flag raised until about 10.8.
void PlayerNetManager::OnHit() {
  hitSound = true;
  lastTimeHit = Time::time();
}

void PlayerNetManager::UpdateDesiredPosRot(const Vector3& pos, const Quaternion& rot) {
  desiredPos = pos;
  desiredRot = rot;
}

void PlayerNetManager::OnSerializeView(NetStream& stream, const StreamInfo& info) {
  if (stream.isWriting()) {
    Write(stream);
  } else {
    Read(stream, info);
  }
}

void PlayerNetManager::Write(NetStream& stream) {
  Object& self = object();
  const Animator* anim = animator.get();
  const WalkerController* walker = adwc.get();
  float horizontalSpeed = 0;
  // Only movement across the avatar's up axis counts, so jumping or falling adds no speed: with up
  // (0, 1, 0), a velocity of (3, 5, 4) becomes (3, 0, 4) and gives 5.
  if (walker) horizontalSpeed = Magnitude(ProjectOnPlane(walker->velocity(), self.up()));
  const float yaw = childT ? childT->eulerAngles().y : self.eulerAngles().y;

  stream.SendNext(self.position());
  stream.SendNextAngle(yaw);
  stream.SendNext(Vector3(anim ? anim->GetFloat("HorizontalSpeed") : 0, horizontalSpeed,
                          anim ? anim->GetFloat("ForwardSpeed") : 0));
  stream.SendNext(anim ? anim->GetBool("IsGrounded") : (walker && walker->isGrounded()));
  stream.SendNext(hitSound);
  stream.SendNext(jumpSound);
}

void PlayerNetManager::Read(NetStream& stream, const StreamInfo& info) {
  // All six values are checked before any is used: a malformed message changes nothing.
  const auto pos = stream.ReceiveNext<Vector3>();
  const auto yaw = stream.ReceiveNextAngle();
  const auto speeds = stream.ReceiveNext<Vector3>();
  const auto grounded = stream.ReceiveNext<bool>();
  const auto hit = stream.ReceiveNext<bool>();
  const auto jump = stream.ReceiveNext<bool>();
  if (!pos || !yaw || !speeds || !grounded || !hit || !jump || !InsideWorld(*pos) || !IsFinite(*speeds)) {
    if (!loggedBadStream_) {
      loggedBadStream_ = true;
      Debug::LogError("State of avatar \"" + object().name() + "\" from player " +
                      std::to_string(info.sender.actorNumber) +
                      " is not (vector, angle, vector, bool, bool, bool) of finite numbers with "
                      "the position inside the world: ignored (further bad messages of this "
                      "avatar are ignored silently)");
    }
    return;
  }

  desiredPos = *pos;
  desiredRot = AngleAxis(*yaw, vec3::up);

  Animator* anim = animator.get();
  if (!anim) return;
  anim->SetFloat("HorizontalSpeed", speeds->x);
  anim->SetFloat("ForwardSpeed", speeds->z);
  horizontalVelMag = speeds->y;

  if (!audio_) audio_ = GetComponent<PlayerAudio>();
  PlayerAudio* audio = audio_.get();
  const float now = Time::time();
  if (*hit && now - lastTimeHit > kSoundGap) {
    lastTimeHit = now;
    if (audio) audio->OnHit();
  }
  if (*grounded != isGrounded && *grounded && audio) audio->OnLand(vec3::zero);
  isGrounded = *grounded;
  anim->SetBool("IsGrounded", *grounded);

  jumpSound = *jump;
  if (*jump && now - lastTimeJump > kSoundGap) {
    lastTimeJump = now;
    if (audio) audio->OnJump(vec3::zero);
  }
}

}  // namespace scramble
