#pragma once
/// `PlayerNetManager`: one per avatar; ties the avatar's copies on all peers together.
///
/// Every player's avatar is a networked object made by its owner. On the owner's peer the copy
/// is driven by the movement controller; every other copy follows the six-value state stream
/// that the owner writes (position, pivot yaw written as an angle, animation speeds, grounded,
/// hit flag, jump flag) and glides towards the last received pose. This component:
///   - sets up the copy when it is created: a remote copy loses the owner-only components
///     (`toDestroy`) and its camera rig, its body is frozen and its capsule thinned to 0.25; the
///     owner's copy starts with input off until `EnableControls`;
///   - names the avatar after its owner's nickname, shows the name label on remote copies and
///     registers the avatar with the round (`GameNetManager.RegisterPlayer`) before its first
///     frame;
///   - writes and reads the state stream and plays the remote copy's hit, landing and jump
///     sounds from it, at most one hit and one jump per second;
///   - casts the ground probe on every copy (the owner's every frame, a remote one as
///     FloorContact.h says): the owner's copy breaks the floor under it (relayed to every
///     peer by the floor), every copy lights the tiles it crosses.
/// A stream message with values of the wrong kinds, numbers that are not finite or a position
/// outside the world's bounds (`kWorldBound`) is logged and ignored as a whole. A copy starts
/// its smoothing from the pose it was created with.

#include "platform/engine.h"
#include "platform/room.h"

#include <vector>

namespace scramble {

class Animator;
class PlayerAudio;
class WalkerController;

class PlayerNetManager : public Component, public NetObserved {
 public:
  /// The model pivot (first child); its yaw is what is synchronised.
  Ref<Object> childT;
  /// The avatar's view.
  Ref<NetView> pView;
  /// Remote copies: the last position and rotation (pure yaw) received; smoothing targets.
  /// Until the first state arrives, the pose the copy was created with.
  Vector3 desiredPos{0, 0, 0};
  Quaternion desiredRot{1, 0, 0, 0};
  /// Remote copies: the owner's horizontal speed as last received.
  float horizontalVelMag = 0;
  /// Editor-set: the components only the owner's copy needs; removed from remote copies.
  std::vector<Ref<Component>> toDestroy;
  /// The skin model's animation controller (set by `LoadSkin`, and on the owner before the
  /// first frame).
  Ref<Animator> animator;
  /// Owner only: the movement controller.
  Ref<WalkerController> adwc;
  /// Remote copies: the last grounded state received.
  bool isGrounded = true;
  /// Owner: hit within the last half second (streamed). Remote: unused.
  bool hitSound = false;
  /// Owner: when the hit flag was raised. Remote: when the hit sound last played.
  float lastTimeHit = 0;
  /// Owner: jumped within the last half second (streamed). Remote: the last value received.
  bool jumpSound = false;
  /// As `lastTimeHit`, for jumps.
  float lastTimeJump = 0;
  /// The object under the avatar at the last ground probe (moving platforms read it on the
  /// owner's copy; a remote copy probes only where a floor listens, see FloorContact.h).
  Ref<Object> standingPlatform;
  /// The current map's hex-floor controller (a `HexWalkoverFloor`), if any.
  Ref<Component> ht;

  static constexpr float kRemoteCapsuleRadius = 0.25f;
  /// The probe starts this far above the avatar's position and reaches this far down.
  static constexpr float kProbeLift = 1;
  static constexpr float kProbeLength = 1.3f;
  /// A remote copy probes again once it has moved this far since its last probe (less than
  /// the narrowest floor piece, so a copy crossing a floor is seen over every piece on its
  /// way), and at least every `kRemoteProbeFrames` frames while it stands still (floors that
  /// come back see a copy still standing there). The owner's copy probes every frame: the
  /// platforms that carry it read `standingPlatform`.
  static constexpr float kRemoteProbeStride = 0.2f;
  static constexpr int kRemoteProbeFrames = 5;
  /// How long the owner keeps a hit or jump flag raised, seconds.
  static constexpr float kFlagHold = 0.5f;
  /// Shortest time between two hit or two jump sounds of a remote copy, seconds.
  static constexpr float kSoundGap = 1;
  /// Remote smoothing rate, per second.
  static constexpr float kSmoothing = 8;

  void Awake() override;
  void Start() override;
  void Update() override;

  /// Turns the input switch on and the avatar camera on (scheduled "EnableControls" by the
  /// round HUD when the start countdown ends; only the local avatar receives it).
  void EnableControls();
  /// Message "OnHit" from obstacles: flags a hit for the other peers' hit sound.
  void OnHit();
  /// Sets the smoothing targets (the respawn puts a remote copy there at once).
  void UpdateDesiredPosRot(const Vector3& pos, const Quaternion& rot);

  void OnSerializeView(NetStream& stream, const StreamInfo& info) override;

  const MethodTable* Methods() const override;

 private:
  void Probe();
  /// `pivot.SetRotation(rotation)`, left out when it would give the pivot the local rotation
  /// it has already.
  void TurnPivot(Object& pivot, const Quaternion& rotation);
  void Write(NetStream& stream);
  void Read(NetStream& stream, const StreamInfo& info);
  bool IsMine() const;

  bool loggedBadStream_ = false;
  /// This world's count of awake walkover tiles (`WalkoverTile::AwakeTiles`).
  const int* awakeTiles_ = nullptr;
  /// The avatar's sound player, once found (found again should it go).
  Ref<PlayerAudio> audio_;
  /// The pivot's last turn: the rotation asked for, the parent's rotation then and the local
  /// rotation it gave.
  bool turned_ = false;
  Quaternion turnAsked_{1, 0, 0, 0};
  Quaternion turnParent_{1, 0, 0, 0};
  Quaternion turnGot_{1, 0, 0, 0};
  Vector3 lastProbePos_{0, 0, 0};
  int framesSinceProbe_ = kRemoteProbeFrames;  // the first frame probes
};

}  // namespace scramble
