#pragma once
/// Physics: rigid bodies, colliders, contacts, triggers and ray casts.
///
/// Each world has one physics world of its own, stepped in the frame's fixed steps right after
/// FixedUpdate. A `Collider` on an object without a `Rigidbody` in its parents is static: it
/// follows its object when a script moves, turns or scales it, and the next step sees it at its
/// new place. Colliders on a body's object or on its children form that body's shape.
///
/// After each step the engine calls, on the components of a collider's object and of its body's
/// object:
///   OnTriggerEnter(other) / OnTriggerExit(other)  once per pair per overlap, when one of the two
///       is a trigger and at least one has a body; exit also when either collider is disabled,
///       destroyed or loses its trigger switch;
///   OnCollisionEnter(collision)  once per pair per touch, when neither is a trigger and at least
///       one has a non-kinematic body, with the contact points and normals.
/// Objects may be destroyed inside these callbacks.

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/CylinderCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
