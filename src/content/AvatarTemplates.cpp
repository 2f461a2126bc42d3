// The avatar, the spectator camera and the jump dust, as an editor would have set them up.
#include "content/AvatarTemplates.h"

#include "maps/FloorStepRelay.h"
#include "avatar/CameraParticles.h"
#include "avatar/DisplayPlayerName.h"
#include "avatar/LoadSkin.h"
#include "avatar/PlayerAudio.h"
#include "avatar/CameraCollision.h"
#include "avatar/PlayerCamera.h"
#include "avatar/PlayerCameraController.h"
#include "avatar/PlayerDeathHandler.h"
#include "avatar/PlayerInput.h"
#include "avatar/PlayerNetManager.h"
#include "avatar/PlayerParticleEffects.h"
#include "avatar/SpectateCamera.h"
#include "content/CharacterModels.h"
#include "content/RemoveAfter.h"
#include "maps/FloorStepRelay.h"
#include "platform/audio.h"
#include "platform/movement.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/room.h"
#include "platform/ui.h"

namespace scramble::content {

namespace {

// Gives every clip in the group the same length, so one call suits only sounds of about equal
// duration. The clips keep the order of the names.
std::vector<AudioClip> Clips(std::initializer_list<const char*> names, float length) {
  std::vector<AudioClip> clips;
  for (const char* name : names) clips.push_back(AudioClip{name, length});
  return clips;
}

// Builds the rig as a child of the avatar and returns it, because the walker needs it as its
// camera transform. The look controller sits on the rig and the camera hangs below it, so turning
// the rig swings the camera around the avatar.
Object& BuildCameraRig(Object& avatar) {
  Object& rig = Object::Create("CameraRig", &avatar);
  rig.SetLocalPosition({0, 1.5f, 0});
  auto& look = rig.AddComponent<PlayerCameraController>();
  look.overrideCamSpeed_Android = 180;
  look.overrideCamSpeed_WebGL = 250;
  rig.AddComponent<SpectateCamera>();

  Object& cam = Object::Create("AvatarCamera", &rig);
  cam.SetTag("MainCamera");
  // Relative to the rig, which is itself 1.5 above the avatar: with the rig unturned the camera
  // stands 3 units above the avatar's origin and 6 behind it.
  cam.SetLocalPosition({0, 1.5f, -6});
  cam.SetLocalEulerAngles({12, 0, 0});
  cam.AddComponent<Camera>().depth = 1;
  cam.AddComponent<PlayerCamera>();
  cam.AddComponent<CameraCollision>();

  Object& effects = Object::Create("CameraParticles", &cam);
  effects.SetLocalPosition({0, 0, 3});
  // WinEffect has to be created before Confetti: the header's layout fixes them as children 0 and
  // 1.
  Object& win = Object::Create("WinEffect", &effects);
  auto& winBurst = win.AddComponent<ParticleSystem>();
  winBurst.duration = 3;
  winBurst.startColor = Color{1.0f, 0.85f, 0.2f, 1};
  Object& confetti = Object::Create("Confetti", &effects);
  auto& confettiBurst = confetti.AddComponent<ParticleSystem>();
  confettiBurst.duration = 2;
  confettiBurst.startColor = Color{0.9f, 0.3f, 0.7f, 1};
  effects.AddComponent<CameraParticles>();
  return rig;
}

// Adds the avatar's components in dependency order: a component that another one points to exists
// before the pointer is set. Links back to an earlier component, such as the audio's, are filled
// in once their target has been added.
void BuildAvatar(Object& root) {
  root.AddComponent<NetView>();

  auto& body = root.AddComponent<Rigidbody>();
  body.SetMass(1);
  // Contacts can't tip the capsule over. The visible turn is made on the model pivot instead, so
  // the root keeps its rotation.
  body.SetConstraints(RigidbodyConstraints::FreezeRotation);
  root.AddComponent<CapsuleCollider>();
  auto& sensor = root.AddComponent<GroundSensor>();
  sensor.colliderHeight = 2;
  sensor.colliderThickness = 1;
  sensor.stepHeightRatio = 0.25f;

  // The creation order of pivot, rig and label gives them the child indices 0, 1 and 2 of the
  // documented layout. A new child belongs after the label, or those indices shift.
  Object& pivot = Object::Create("ModelPivot", &root);
  Object& rig = BuildCameraRig(root);
  Object& labelObject = Object::Create("NameLabel", &root);
  // Leaves 0.6 units of air above a skin model 2 units tall.
  labelObject.SetLocalPosition({0, 2.6f, 0});
  auto& label = labelObject.AddComponent<Text>();
  label.fontSize = 22;
  label.alignment = TextAnchor::MiddleCenter;
  label.color = Color{1, 1, 1, 1};
  labelObject.AddComponent<DisplayPlayerName>();

  auto& walker = root.AddComponent<WalkerController>();
  walker.movementSpeed = 7;
  walker.jumpSpeed = 10;
  // The walker gets the rig, which carries the look control, rather than the camera object below
  // it.
  walker.cameraTransform = &rig;
  walker.model = &pivot;
  auto& input = root.AddComponent<PlayerInput>();

  auto& source = root.AddComponent<AudioSource>();
  source.SetVolume(1);
  auto& audio = root.AddComponent<PlayerAudio>();
  audio.footstepClips = Clips({"Footstep_01", "Footstep_02", "Footstep_03", "Footstep_04"}, 0.25f);
  audio.jumpClips = Clips({"Jump_01", "Jump_02"}, 0.4f);
  audio.landClips = Clips({"Land_01", "Land_02"}, 0.3f);
  audio.hitClips = Clips({"Hit_01", "Hit_02", "Hit_03"}, 0.5f);
  audio.clipVolume = 0.8f;
  audio.audioSource = &source;

  // After the ground sensor: the remote copy's thinner capsule must not be reshaped again.
  auto& net = root.AddComponent<PlayerNetManager>();
  // The parts that move the avatar from local input. The list refers to the components themselves,
  // so all three must have been added by now; one added later that must not run on a remote copy
  // belongs in it too.
  net.toDestroy = {Ref<Component>(&walker), Ref<Component>(&sensor), Ref<Component>(&input)};
  audio.playerNetManager = &net;

  root.AddComponent<PlayerDeathHandler>();
  // What the owner breaks on the floor, relayed to every peer.
  root.AddComponent<FloorStepRelay>();

  auto& skin = root.AddComponent<LoadSkin>();
  // The skin goes under the pivot, not the root, so that it turns with the walker's yaw.
  skin.holder = &pivot;
  // A skin id is a position in this list, so its order must stay the skin order.
  skin.resourceNames = SkinResourceNames();

  auto& dust = root.AddComponent<PlayerParticleEffects>();
  // Both paths are registered by AddAvatarTemplates ahead of the avatar's own template. The
  // owner's dust and the remote dust differ in lifetime, so the two fields can't be swapped.
  dust.jumpParticle = Resources::Load(kJumpDustPath);
  dust.jumpParticleOtherPlayers = Resources::Load(kJumpDustRemotePath);
  dust.offset = {0, 0.2f, 0};
  dust.useRemote = true;
  audio.playerParticleEffects = &dust;
}

// A viewpoint without a body: it has the spectating and camera collision parts, but no player
// camera or look controller. The offsets add up, so the camera starts at (0, 13.5, -22).
void BuildSpectatorCamera(Object& root) {
  root.SetLocalPosition({0, 12, -16});
  root.AddComponent<SpectateCamera>();
  Object& cam = Object::Create("Camera", &root);
  cam.SetTag("MainCamera");
  cam.SetLocalPosition({0, 1.5f, -6});
  cam.SetLocalEulerAngles({15, 0, 0});
  cam.AddComponent<Camera>().depth = 1;
  cam.AddComponent<CameraCollision>();
}

void BuildJumpDust(Object& root) {
  auto& puff = root.AddComponent<ParticleSystem>();
  puff.duration = 0.4f;
  puff.startColor = Color{0.85f, 0.80f, 0.70f, 1};
}

// Takes the same puff as the owner's dust and makes it look after itself: it plays as soon as it
// is made and goes after 1 second, well past the 0.4 seconds the puff lasts. The component lookup
// can't come back empty, since BuildJumpDust has just added the particle system.
void BuildRemoteJumpDust(Object& root) {
  BuildJumpDust(root);
  root.GetComponent<ParticleSystem>()->playOnAwake = true;
  root.AddComponent<RemoveAfter>().seconds = 1;
}

}  // namespace

void AddAvatarTemplates(Content& content) {
  AddCharacterModels(content);
  content.AddTemplate(kJumpDustPath, Template("JumpDust", BuildJumpDust));
  content.AddTemplate(kJumpDustRemotePath, Template("JumpDustRemote", BuildRemoteJumpDust));
  content.AddTemplate(kSpectatorCameraPath, Template("SpectatorCamera", BuildSpectatorCamera));
  content.AddTemplate(kAvatarPath, Template(kAvatarPath, BuildAvatar));
}

}  // namespace scramble::content
