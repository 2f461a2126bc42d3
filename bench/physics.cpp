// One world's frame at the size of a full round: 30 walkers running and jumping on a course of
// 600 static colliders (floor tiles, hex plates, walls, bumpers, trigger zones) with 50 dynamic
// bodies (fruits and door pieces) tumbling about. Each iteration is one frame of 0.02 s, which
// is one fixed step: FixedUpdate of every walker (ground probe, steering), the Bullet step, the
// pose write-back and the contact and trigger calls.

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/movement.h"
#include "platform/physics.h"
#include "runtime/physics/PhysicsOverrides.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace scramble {
namespace {

/// Steers in a wide circle of its own and jumps now and then, like a bot.
class BotInput : public WalkerInput {
 public:
  float phase = 0;
  float GetHorizontalMovementInput() override { return std::sin(Time::time() * 0.7f + phase); }
  float GetVerticalMovementInput() override { return std::cos(Time::time() * 0.7f + phase); }
  bool IsJumpKeyPressed() override { return std::fmod(Time::time() + phase, 2.0f) < 0.1f; }
};

/// Puts a fallen body back above the arena.
class Recycle : public Component {
 public:
  void FixedUpdate() override {
    if (object().position().y > -5) return;
    auto* rb = GetComponent<Rigidbody>();
    rb->SetPosition(Vector3(Random::Range(-25.0f, 25.0f), 8, Random::Range(-15.0f, 15.0f)));
    rb->SetVelocity(Vector3(Random::Range(-3.0f, 3.0f), 0, Random::Range(-3.0f, 3.0f)));
  }
};

/// Counts what reaches it, so the calls are not optimised away.
class Counter : public Component {
 public:
  static inline long calls = 0;
  void OnTriggerEnter(Collider&) override { ++calls; }
  void OnTriggerExit(Collider&) override { ++calls; }
  void OnCollisionEnter(const Collision&) override { ++calls; }
};

struct Round {
  std::unique_ptr<World> world;
  int statics = 0;
};

Round BuildRound() {
  Round r;
  r.world = std::make_unique<World>();
  World::Scope scope(*r.world);
  Object& map = Object::Create("map");
  auto box = [&](const Vector3& at, const Vector3& size, bool trigger = false) -> Object& {
    Object& o = Object::Create("piece", &map);
    o.SetLocalPosition(at);
    auto& c = o.AddComponent<BoxCollider>();
    c.SetSize(size);
    c.SetTrigger(trigger);
    ++r.statics;
    return o;
  };
  // 25 x 16 floor tiles of 2 x 2 (400).
  for (int x = 0; x < 25; ++x) {
    for (int z = 0; z < 16; ++z) box(Vector3(-24 + 2 * x, -0.25f, -15 + 2 * z), Vector3(2, 0.5f, 2));
  }
  // 120 hex plates on a raised platform.
  for (int i = 0; i < 120; ++i) {
    Object& o = Object::Create("hex", &map);
    o.SetLocalPosition(Vector3(-20 + (i % 20) * 2.0f, 3, 10 + (i / 20) * 1.8f));
    auto& c = o.AddComponent<CylinderCollider>();
    c.SetRadius(1);
    c.SetHeight(0.3f);
    ++r.statics;
  }
  // Walls round the arena (4), bumpers and posts (56), trigger zones (20).
  box(Vector3(0, 2, -16.5f), Vector3(52, 4, 1));
  box(Vector3(0, 2, 16.5f), Vector3(52, 4, 1));
  box(Vector3(-26.5f, 2, 0), Vector3(1, 4, 34));
  box(Vector3(26.5f, 2, 0), Vector3(1, 4, 34));
  for (int i = 0; i < 56; ++i) {
    Object& o = Object::Create("bumper", &map);
    o.SetLocalPosition(Vector3(-21 + (i % 14) * 3.2f, 0.75f, -12 + (i / 14) * 6.0f));
    if (i % 2) {
      o.AddComponent<SphereCollider>().SetRadius(0.6f);
    } else {
      auto& c = o.AddComponent<CapsuleCollider>();
      c.SetRadius(0.4f);
      c.SetHeight(1.5f);
    }
    o.AddComponent<Counter>();
    ++r.statics;
  }
  for (int i = 0; i < 20; ++i) box(Vector3(-22 + i * 2.3f, 1, (i % 2) ? 9 : -9), Vector3(2, 2, 2), true).AddComponent<Counter>();

  // 50 dynamic bodies: fruits and door pieces.
  for (int i = 0; i < 50; ++i) {
    Object& o = Object::Create("fruit");
    o.SetPosition(Vector3(-20 + (i % 10) * 4.0f, 4 + (i / 10) * 1.5f, -8 + (i % 7) * 2.5f));
    if (i % 3) {
      o.AddComponent<SphereCollider>().SetRadius(0.35f);
    } else {
      o.AddComponent<BoxCollider>().SetSize(Vector3(0.6f, 0.6f, 0.3f));
    }
    o.AddComponent<Rigidbody>().SetMass(0.5f);
    o.AddComponent<Recycle>();
  }

  // 30 walkers.
  for (int i = 0; i < 30; ++i) {
    Object& w = Object::Create("walker");
    w.SetPosition(Vector3(-18 + (i % 10) * 4.0f, 0, -10 + (i / 10) * 5.0f));
    w.AddComponent<Rigidbody>();
    w.AddComponent<CapsuleCollider>();
    w.AddComponent<GroundSensor>();
    w.AddComponent<BotInput>().phase = static_cast<float>(i);
    w.AddComponent<WalkerController>();
    w.AddComponent<Counter>();
    w.AddComponent<Recycle>();
  }
  for (int i = 0; i < 150; ++i) r.world->Step(0.02f);  // let everything settle into motion
  return r;
}

void BM_RoundFixedStep(benchmark::State& state) {
  Round round = BuildRound();
  World::Scope scope(*round.world);
  for (auto _ : state) round.world->Step(0.02f);
  state.counters["statics"] = round.statics;
  state.counters["calls"] = benchmark::Counter(static_cast<double>(Counter::calls));
}
BENCHMARK(BM_RoundFixedStep)->Unit(benchmark::kMicrosecond);

// One peer's world as a 30-player match steps it: its own walker, 29 remote copies driven as
// stand-ins from the stream (moved every step, ground-probed every other step), a floor of
// `plates` static hex plates that never move (9: a small course; 1324: the four-floor hex
// map), `fruits` spheres rolling on an arena box, and `doors` rows of door pieces (kinematic
// boxes a few centimetres apart between two walls, 28 to a row). Each iteration is one fixed
// step. `plain`: 0 our broadphase and world step (the game's worlds), 1 Bullet's own broadphase,
// 2 Bullet's own world step, 3 both of Bullet's: what each of our replacements is worth, side by
// side.
struct PeerWorld {
  std::unique_ptr<World> world;
  std::vector<Object*> copies;
};

PeerWorld BuildPeerWorld(int plates, int fruits, int doors) {
  PeerWorld p;
  p.world = std::make_unique<World>();
  World::Scope scope(*p.world);
  Object& map = Object::Create("map");
  Object& arena = Object::Create("arena", &map);
  arena.SetLocalPosition(Vector3(0, -3.5f, 0));
  arena.AddComponent<BoxCollider>().SetSize(Vector3(60, 1, 60));
  // Plates on a hexagonal grid, in layers of 331 four units apart, under the walkers' feet.
  for (int i = 0; i < plates; ++i) {
    const int layer = i / 331, k = i % 331;
    Object& o = Object::Create(std::to_string(i), &map);
    o.SetLocalPosition(Vector3((k % 19 - 9) * 2.6f + ((k / 19) % 2) * 1.3f, -0.15f - 4.0f * layer, (k / 19 - 9) * 2.25f));
    auto& c = o.AddComponent<CylinderCollider>();
    c.SetRadius(1.45f);
    c.SetHeight(0.3f);
  }
  for (int i = 0; i < fruits; ++i) {
    Object& o = Object::Create("fruit");
    o.SetPosition(Vector3(-10 + (i % 5) * 5.0f, -2.5f, -10 + (i / 5) * 5.0f));
    o.SetLocalScale(Vector3(1.1f));
    o.AddComponent<SphereCollider>().SetRadius(0.5f);
    auto& rb = o.AddComponent<Rigidbody>();
    rb.SetAngularDrag(0.5f);
    rb.SetVelocity(Vector3(std::sin(i * 1.3f) * 4, 0, std::cos(i * 1.3f) * 4));
    o.AddComponent<Recycle>();
  }
  for (int row = 0; row < doors; ++row) {
    const float z = 14.0f + 3.0f * static_cast<float>(row);  // beyond the copies' circles
    for (int d = 0; d < 7; ++d) {
      for (int piece = 0; piece < 4; ++piece) {
        Object& o = Object::Create("piece");
        o.SetPosition(Vector3(-10.5f + 3.0f * d + (piece % 2 - 0.5f) * 1.5f, 0.75f + (piece / 2) * 1.5f, z));
        o.AddComponent<BoxCollider>().SetSize(Vector3(1.46f, 1.46f, 0.5f));
        o.AddComponent<Rigidbody>().SetKinematic(true);
      }
    }
    for (float side : {-11.0f, 11.0f}) {
      Object& wall = Object::Create("wall", &map);
      wall.SetLocalPosition(Vector3(side, 1.5f, z));
      wall.AddComponent<BoxCollider>().SetSize(Vector3(1, 3, 0.5f));
    }
  }
  Object& own = Object::Create("walker");
  own.SetPosition(Vector3(0, 0.5f, 0));
  own.AddComponent<Rigidbody>();
  own.AddComponent<CapsuleCollider>();
  own.AddComponent<GroundSensor>();
  own.AddComponent<BotInput>();
  own.AddComponent<WalkerController>();
  for (int i = 0; i < 29; ++i) {
    Object& o = Object::Create("copy");
    auto& rb = o.AddComponent<Rigidbody>();
    rb.SetStandIn(true);
    auto& c = o.AddComponent<CapsuleCollider>();
    c.SetRadius(0.4f);
    c.SetHeight(1.8f);
    c.SetCenter(Vector3(0, 0.9f, 0));
    p.copies.push_back(&o);
  }
  for (int i = 0; i < 50; ++i) p.world->Step(0.02f);
  return p;
}

void BM_PeerWorldFixedStep(benchmark::State& state) {
  const auto plain = state.range(3);
  SetPhysicsOverrides(PhysicsOverrides{(plain & 1) == 0, (plain & 2) == 0});
  PeerWorld p = BuildPeerWorld(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                               static_cast<int>(state.range(2)));
  SetPhysicsOverrides(PhysicsOverrides{});
  World::Scope scope(*p.world);
  int step = 0;
  long hits = 0;
  for (auto _ : state) {
    const float t = 0.02f * static_cast<float>(++step);
    for (std::size_t i = 0; i < p.copies.size(); ++i) {
      // Each copy runs its own circle, as the stream moves it.
      const float a = t * 0.3f + static_cast<float>(i);
      Object& copy = *p.copies[i];
      copy.SetPosition(Vector3(std::sin(a) * (4 + static_cast<float>(i % 7)), 0, std::cos(a) * (4 + static_cast<float>(i % 7))));
      copy.SetRotation(AngleAxis(a * kRad2Deg, vec3::up));
      if ((step + static_cast<int>(i)) % 2 == 0) {
        RaycastHit hit;
        hits += Physics::Raycast(copy.position() + vec3::up, vec3::down, hit, 1.3f) ? 1 : 0;
      }
    }
    p.world->Step(0.02f);
  }
  benchmark::DoNotOptimize(hits);
  state.counters["probe_hits"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PeerWorldFixedStep)
    ->ArgNames({"plates", "fruits", "doors", "plain"})
    ->ArgsProduct({{9}, {0}, {0}, {0, 1, 2, 3}})
    ->ArgsProduct({{1324}, {0}, {0}, {0, 1, 2, 3}})
    ->ArgsProduct({{9}, {20}, {0}, {0, 1, 2, 3}})
    ->ArgsProduct({{9}, {0}, {3}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace scramble

BENCHMARK_MAIN();
