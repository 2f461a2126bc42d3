#pragma once
// A world with helpers to lay out static boxes and bodies, and a component that journals the
// physics callbacks it receives.

#include "EngineFixture.h"

#include "platform/physics.h"

#include <string>
#include <vector>

namespace scramble::testing {

/// Writes "<label>.TriggerEnter(<other object>)", "<label>.TriggerExit(...)" and
/// "<label>.CollisionEnter(...)" to a journal, and keeps the last collision.
class PhysicsProbe : public Component {
 public:
  PhysicsProbe(Journal& journal, std::string label) : journal_(&journal), label_(std::move(label)) {}
  void OnTriggerEnter(Collider& other) override {
    Note("TriggerEnter", other.object().name());
    if (onTriggerEnter) onTriggerEnter(other);
  }
  void OnTriggerExit(Collider& other) override {
    Note("TriggerExit", other.object().name());
    if (onTriggerExit) onTriggerExit(other);
  }
  void OnCollisionEnter(const Collision& c) override {
    last = c;
    ++collisions;
    Note("CollisionEnter", c.collider ? c.collider->object().name() : "?");
    if (onCollisionEnter) onCollisionEnter(c);
  }
  void Note(const char* what, const std::string& other) {
    journal_->push_back(label_ + "." + what + "(" + other + ")");
  }

  Collision last;
  int collisions = 0;
  std::function<void(Collider&)> onTriggerEnter, onTriggerExit;
  std::function<void(const Collision&)> onCollisionEnter;

 private:
  Journal* journal_;
  std::string label_;
};

class PhysicsTest : public EngineTest {
 protected:
  /// A static box: `top` is the height of its upper face when `center` is not given.
  Object& StaticBox(const std::string& name, const Vector3& center, const Vector3& size) {
    Object& o = Object::Create(name);
    o.SetPosition(center);
    o.AddComponent<BoxCollider>().SetSize(size);
    return o;
  }
  /// A wide floor whose top face is at height `top`.
  Object& Floor(float top = 0, const std::string& name = "floor") {
    return StaticBox(name, Vector3(0, top - 0.5f, 0), Vector3(100, 1, 100));
  }
  Object& SphereBody(const std::string& name, const Vector3& at, float radius = 0.5f, float mass = 1) {
    Object& o = Object::Create(name);
    o.SetPosition(at);
    o.AddComponent<SphereCollider>().SetRadius(radius);
    o.AddComponent<Rigidbody>().SetMass(mass);
    return o;
  }
  Object& BoxBody(const std::string& name, const Vector3& at, const Vector3& size, float mass = 1) {
    Object& o = Object::Create(name);
    o.SetPosition(at);
    o.AddComponent<BoxCollider>().SetSize(size);
    o.AddComponent<Rigidbody>().SetMass(mass);
    return o;
  }
  Object& TriggerBox(const std::string& name, const Vector3& center, const Vector3& size) {
    Object& o = StaticBox(name, center, size);
    o.GetComponent<BoxCollider>()->SetTrigger(true);
    return o;
  }
  PhysicsProbe& Probe(Object& o, const std::string& label) { return o.AddComponent<PhysicsProbe>(journal, label); }

  /// Steps whole seconds of fixed steps.
  void Seconds(float s) { Run(static_cast<int>(std::lround(s / 0.02f))); }
};

}  // namespace scramble::testing
