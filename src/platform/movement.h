#pragma once
/// The character movement package: the walker controller that runs the avatar, its ground
/// sensing, its input and audio components (base classes the game extends) and the camera
/// controller that turns the avatar's camera rig.
///
/// A walker is an object with a `Rigidbody`, a `CapsuleCollider`, a `GroundSensor`, a
/// `WalkerController` and usually a `WalkerInput` (or a subclass); a `WalkerAudio` on the
/// object or its children gets the jump, landing and footstep calls. Its origin is at its feet.

#include "platform/movement/CameraController.h"
#include "platform/movement/GroundSensor.h"
#include "platform/movement/WalkerAudio.h"
#include "platform/movement/WalkerController.h"
#include "platform/movement/WalkerInput.h"
