#pragma once
/// What the course obstacles need to know about a body that touches them, and the one way they
/// push it.
///
/// The locally owned avatar is the only object in a scene that carries a movement controller
/// (remote copies lose theirs when they are made), so "has a walker" already means "the player
/// of this peer"; the ownership test is for the pieces that ask the room explicitly.

#include "platform/engine.h"

namespace scramble {

class Collider;
class WalkerController;

namespace obstacles {

/// The object of the body a collider belongs to, or the collider's own object when it is static.
Object& BodyObject(Collider& collider);

/// The movement controller of a body's object, or nullptr (a remote copy, a loose prop).
WalkerController* WalkerOf(Object& bodyObject);

/// Whether the object is a networked object (not a scene view) owned by this peer.
bool IsLocallyOwnedNetworked(const Object& object);

/// What gave a player a push: a course obstacle (bouncers, spinners, modifiers), a fruit of
/// the fruit rain, or a solid dash door thrown into.
enum class PushKind { Obstacle, Fruit, Door };
inline constexpr PushKind kPushKinds[] = {PushKind::Obstacle, PushKind::Fruit, PushKind::Door};
/// "obstacle", "fruit", "door".
const char* PushKindName(PushKind kind);

/// Adds `push` to the walker's momentum and counts it as one push of `kind` in this world.
void Push(WalkerController& walker, const Vector3& push, PushKind kind = PushKind::Obstacle);

/// Pushes of `kind` given on this world since it was made (each peer pushes only its own
/// avatar, so the sum over the peers of a room is the room's count).
int PushesSoFar(PushKind kind);
/// Pushes of every kind.
int PushesSoFar();

}  // namespace obstacles
}  // namespace scramble
