/*
 * Draws one frame of the current world with OpenGL and notes in a FrameRecord what could be seen.
 * The constructor uploads the meshes and programs once. Draw then sets the camera, collects the
 * items, culls and sorts them, writes them all into one instance buffer, and runs the passes in a
 * fixed order: shadow map, opaque, sky, see-through, particles. The helpers rely on members that
 * Draw fills first, such as viewProj_, cameraPosition_ and instances_. Construction, drawing and
 * destruction all need the OpenGL context to be current.
 */
#include "client/SceneRenderer.h"

#include "client/GlProgram.h"
#include "client/Meshes.h"
#include "client/ModelAnimation.h"
#include "client/ParticleLook.h"
#include "client/Shaders.h"
#include "match/GameModeHandler.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/movement.h"
#include "platform/ui.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace scramble::client {

namespace {

// The sun: the direction its light travels and its strength; the light of the sky from above
// and bounced from below.
const glm::vec3 kSunDirection = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));
const glm::vec3 kSunColor(0.62f);
const glm::vec3 kSkyLight(0.46f, 0.47f, 0.52f);
const glm::vec3 kGroundLight(0.34f, 0.32f, 0.3f);
// 16 + 4 + 4 + 4 floats, seven vec4 attributes at locations 3 to 9. AppendInstances must write
// exactly this many per item and DrawBatches must read them in the same order, or each later
// instance is shifted.
constexpr int kInstanceFloats = 28;  // model matrix, colour, kind, texture placement
// Below this alpha an item is drawn in the blended pass and casts no shadow.
constexpr float kOpaque = 0.99f;
constexpr float kSmallPart = 0.2f;           // metres: eyes, mouths, hands, knobs
constexpr float kSmallPartDistance = 18.0f;  // from the camera, beyond which they are left out

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

/// A left-handed world (Z forward) seen through OpenGL's right-handed eye space.
const glm::mat4 kFlipZ = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));

const char* ActionName(FigureAction action) {
  switch (action) {
    case FigureAction::Idle: return "idle";
    case FigureAction::Run: return "run";
    case FigureAction::Jump: return "jump";
    case FigureAction::Fall: return "fall";
    case FigureAction::Celebrate: return "celebrate";
  }
  return "idle";
}

// `p` is in the shape's own space, before its model matrix. The hexagonal prism is treated as its
// enclosing box, and the plane gets half a unit of thickness below it so that a probe taken in
// steps cannot slip past. Spheres and capsules report false, as they are not looked at as ground.
bool InsideUnitShape(MeshShape shape, const glm::vec3& p) {
  switch (shape) {
    case MeshShape::Box:
    case MeshShape::HexagonalPrism:
      return std::abs(p.x) <= 0.5f && std::abs(p.z) <= 0.5f && std::abs(p.y) <= 0.5f;
    case MeshShape::Cylinder:
      return p.x * p.x + p.z * p.z <= 0.25f && std::abs(p.y) <= 1;
    case MeshShape::Plane:
      return std::abs(p.x) <= 5 && std::abs(p.z) <= 5 && p.y <= 0.01f && p.y >= -0.5f;
    default:
      return false;
  }
}

/// The six planes of a view-projection's box (a x + b y + c z + d >= 0 inside, normalised).
std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& m) {
  // GLM stores columns, so after the transpose t[0] to t[3] are the rows of the matrix. A point is
  // inside when -w <= x <= w, and likewise for y and z, which gives one sum and one difference of
  // rows per axis. Dividing by the normal's length makes the result a distance in world units,
  // which SphereInside needs to compare it with a radius.
  const glm::mat4 t = glm::transpose(m);
  std::array<glm::vec4, 6> planes{t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (glm::vec4& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-6f);
  return planes;
}

// Rejects a sphere only when it lies wholly behind one plane. One near a corner may pass without
// being visible, which costs a little drawing but never makes something vanish.
bool SphereInside(const std::array<glm::vec4, 6>& planes, const glm::vec3& centre, float radius) {
  for (const glm::vec4& p : planes) {
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
  }
  return true;
}

/// Whether something under a user-interface canvas (a rectangle of the screen) owns the object.
bool OnTheInterface(const Object& o) {
  for (const Object* p = &o; p; p = p->parent()) {
    if (p->GetComponent<RectTransform>()) return true;
  }
  return false;
}

}  // namespace

// The side of the square shadow map in texels, where 0 means no shadows and makes Draw skip the
// pass. The cascade count affects only this size; there is still a single map.
int SceneRenderer::ShadowMapSize(const QualityLevel& level) {
  if (level.shadows == ShadowQuality::Disable || level.shadowDistance <= 0) return 0;
  // More cascades buy more texels; a level without them draws one map of modest size.
  return level.shadowCascades >= 2 ? 2048 : level.shadows == ShadowQuality::HardOnly ? 1024 : 1536;
}

SceneRenderer::SceneRenderer() {
  litProgram_ = LinkProgram(shaders::kLitVert, shaders::kLitFrag);
  depthProgram_ = LinkProgram(shaders::kDepthVert, shaders::kDepthFrag);
  skyProgram_ = LinkProgram(shaders::kSkyVert, shaders::kSkyFrag);
  particleProgram_ = LinkProgram(shaders::kParticleVert, shaders::kParticleFrag);

  glGenBuffers(1, &instanceVbo_);
  for (int s = 0; s < kMeshCount; ++s) {
    // Slots 0 to 5 follow the order of the MeshShape values, slot 6 is the coarse sphere and the
    // coarse capsule comes after it. DrawBatches looks meshes up by the number MeshIndex gives, so
    // both must keep to this order.
    const MeshData data = s < 6 ? BuildMesh(static_cast<MeshShape>(s))
                                : BuildMesh(s == 6 ? MeshShape::Sphere : MeshShape::Capsule, true);
    Mesh& m = meshes_[static_cast<std::size_t>(s)];
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    // The vertex array remembers this binding, so it has to be made while m.vao is bound; the draw
    // calls then need no index buffer of their own.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(unsigned)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    // Per instance: four columns of the model matrix, colour, kind, texture placement; their
    // offsets are set per batch.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Locations 3 to 6 take the matrix columns, 7 the colour, 8 the kind and 9 the texture
    // placement. A divisor of 1 moves them on once per instance instead of once per vertex.
    for (GLuint a = 3; a <= 9; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    m.count = static_cast<int>(data.indices.size());
  }
  // The sky has no vertex data, but a core profile refuses to draw without a vertex array bound.
  glGenVertexArrays(1, &skyVao_);

  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  glGenBuffers(1, &particleVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  // Three floats of position, four of colour, then size and spin: the order in which DrawParticles
  // packs them.
  constexpr GLsizei kStride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(7 * sizeof(float)));
  glBindVertexArray(0);

  // Only names for now; the texture gets its storage from PrepareShadowMap once a frame wants
  // shadows.
  glGenFramebuffers(1, &shadowFbo_);
  glGenTextures(1, &shadowTexture_);
}

SceneRenderer::~SceneRenderer() {
  for (Mesh& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteVertexArrays(1, &particleVao_);
  glDeleteBuffers(1, &particleVbo_);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowTexture_);
  for (auto& [name, texture] : pictures_) {
    if (texture) glDeleteTextures(1, &texture);
  }
  if (pictureFbo_) glDeleteFramebuffers(1, &pictureFbo_);
  if (pictureDepth_) glDeleteRenderbuffers(1, &pictureDepth_);
  for (unsigned p : {litProgram_, depthProgram_, skyProgram_, particleProgram_}) glDeleteProgram(p);
}

// Gives pixels from the top left corner with y downwards, using the camera of the latest Draw: the
// middle of a 1280 x 720 picture is (640, 360). Points at or behind the eye give nothing, since
// dividing by their w would blow up or mirror them. Points beyond the edges still give a position,
// so callers check the bounds themselves.
std::optional<Vector2> SceneRenderer::Project(const Vector3& world) const {
  const glm::vec4 clip = viewProj_ * glm::vec4(world, 1);
  if (clip.w <= 0.05f) return std::nullopt;
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  return Vector2((ndc.x * 0.5f + 0.5f) * static_cast<float>(width_), (0.5f - ndc.y * 0.5f) * static_cast<float>(height_));
}

void SceneRenderer::DrawSky(const glm::mat4& inverseViewProj, const SkyGradient& sky) {
  // At the far plane behind everything drawn: only the pixels nothing covers are shaded.
  glDepthFunc(GL_LEQUAL);
  // The sky is tested against depth but must not write it.
  glDepthMask(GL_FALSE);
  glUseProgram(skyProgram_);
  SetUniform(skyProgram_, "uInverseViewProj", inverseViewProj);
  SetUniform(skyProgram_, "uTop", Rgb(sky.top));
  SetUniform(skyProgram_, "uHorizon", Rgb(sky.horizon));
  SetUniform(skyProgram_, "uBelow", Rgb(sky.below));
  glBindVertexArray(skyVao_);
  // No attributes are enabled, so the vertex shader can tell the three corners apart only by their
  // vertex number.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
  // Both settings must go back: the other passes count on GL_LESS, and with depth writes off the
  // next frame's glClear would leave the old depth in place.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

// Allocates the texture again only when the quality level asks for another size. Afterwards the
// default framebuffer is bound, so the caller has to bind shadowFbo_ itself.
void SceneRenderer::PrepareShadowMap(int size) {
  if (size == shadowSize_) return;
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling then returns the result of comparing depths instead of the depth itself, and linear
  // filtering blends neighbouring results into a softer edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  // The framebuffer has no colour attachment, so it is told neither to draw nor to read one.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  shadowSize_ = size;
}

// Appends the items named by `order` to instances_ and describes them as runs of one mesh. Box,
// box, sphere gives two batches, (first 0, count 2) and (first 2, count 1). A batch grows only
// while mesh and pass stay the same and its instances lie next to each other, because one draw
// call reads one unbroken stretch of the buffer.
void SceneRenderer::AppendInstances(const std::vector<DrawItem>& items, const std::vector<int>& order, bool seeThrough,
                                    std::vector<Batch>& batches) {
  for (int index : order) {
    const DrawItem& item = items[static_cast<std::size_t>(index)];
    const int at = static_cast<int>(instances_.size() / kInstanceFloats);
    const int mesh = MeshIndex(item);
    if (batches.empty() || batches.back().mesh != mesh || batches.back().seeThrough != seeThrough ||
        batches.back().first + batches.back().count != at) {
      batches.push_back(Batch{mesh, at, 0, seeThrough});
    }
    ++batches.back().count;
    // GLM keeps the 16 floats of a matrix together, column by column, as the shader's four column
    // attributes expect.
    const float* m = &item.model[0][0];
    instances_.insert(instances_.end(), m, m + 16);
    instances_.insert(instances_.end(), {item.color.r, item.color.g, item.color.b, item.color.a,
                                         static_cast<float>(item.surface), static_cast<float>(item.shape), 0, 0,
                                         item.texture.x, item.texture.y, item.texture.z, item.texture.w});
  }
}

// Draws only the batches whose seeThrough flag equals `blend`, so Draw can pass the same list
// twice, before and after the sky.
void SceneRenderer::DrawBatches(const std::vector<Batch>& batches, bool blend) {
  constexpr GLsizei kStride = kInstanceFloats * sizeof(float);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  for (const Batch& b : batches) {
    if (b.seeThrough != blend || b.count == 0) continue;
    const Mesh& mesh = meshes_[static_cast<std::size_t>(b.mesh)];
    glBindVertexArray(mesh.vao);
    // Instead of a base instance, the attribute pointers are moved to the batch's first instance:
    // with 28 floats, or 112 bytes, each, a batch starting at instance 2 begins at byte 224. They
    // are set again for each batch, so the shadow and camera passes can share the vertex arrays.
    const std::size_t base = static_cast<std::size_t>(b.first) * kStride;
    for (GLuint a = 0; a < 7; ++a) {
      glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(base + a * 4 * sizeof(float)));
    }
    glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr, b.count);
    ++drawCalls_;
  }
}

void SceneRenderer::DrawParticles(const glm::mat4& viewProj, int height, FrameRecord& record) {
  std::vector<Particle> particles;
  const double now = World::Current().time();
  for (ParticleSystem* ps : FindObjectsOfType<ParticleSystem>()) {
    if (!ps->isActiveAndEnabled() || !ps->isPlaying()) continue;
    // Counts playing systems, not single particles.
    ++record.particles;
    ParticleEmitter e{ps->name(), ps->playCount(), static_cast<float>(now - ps->lastPlayTime()), ps->duration, ps->loop,
                      ps->startColor, glm::vec3(list_.WorldMatrix(ps->object())[3])};
    // An effect of the interface (confetti over the winner's screen) bursts in front of the camera.
    if (OnTheInterface(ps->object())) e.origin = glm::vec3(cameraPosition_) + cameraForward_ * 5.0f + glm::vec3(0, 1.5f, 0);
    PlaceParticles(e, particles);
  }
  std::vector<float> data;
  data.reserve(particles.size() * 9);
  for (const Particle& p : particles) {
    data.insert(data.end(), {p.position.x, p.position.y, p.position.z, p.color.r, p.color.g, p.color.b, p.color.a, p.size, p.spin});
  }
  // Leaves before any OpenGL state is changed.
  if (data.empty()) return;
  glUseProgram(particleProgram_);
  SetUniform(particleProgram_, "uViewProj", viewProj);
  SetUniform(particleProgram_, "uPixelsPerUnit", static_cast<float>(height));
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
  glEnable(GL_PROGRAM_POINT_SIZE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Particles are hidden by solid things in front of them, but not by each other, since they are
  // not sorted and write no depth.
  glDepthMask(GL_FALSE);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(data.size() / 9));
  ++drawCalls_;
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void SceneRenderer::RecordAvatarsAndGround(const std::vector<DrawItem>& items, FrameRecord& record) {
  WalkerController* walker = FindObjectOfType<WalkerController>();
  for (Animator* animator : FindObjectsOfType<Animator>()) {
    if (!IsPosedModel(*animator)) continue;
    MeshRenderer* body = animator->GetComponentInChildren<MeshRenderer>();
    if (!body || !body->isVisible()) continue;
    DrawnAvatar a;
    a.name = animator->name();
    a.skin = body->material().color;
    if (auto it = list_.figures().find(&animator->object()); it != list_.figures().end()) a.action = ActionName(it->second);
    // Climbs from the animator towards the root; the avatar is the player's own if the walker's
    // object is the animator's own or one of its ancestors.
    for (const Object* o = &animator->object(); o && walker && !a.local; o = o->parent()) a.local = o == &walker->object();
    const glm::vec3 centre = glm::vec3(list_.WorldMatrix(body->object())[3]);
    if (auto p = Project(centre)) {
      a.screen = *p;
      a.onScreen = p->x >= 0 && p->y >= 0 && p->x < static_cast<float>(width_) && p->y < static_cast<float>(height_);
    }
    record.avatars.push_back(std::move(a));
  }
  if (!walker) return;
  const glm::vec3 feet = walker->object().position();
  // The player's own avatar and the box it fills on screen.
  for (DrawnAvatar& a : record.avatars) {
    if (!a.local) continue;
    const auto foot = Project(feet), head = Project(feet + glm::vec3(0, 2.0f, 0));
    if (foot && head) {
      // Takes the figure as 2 m tall and half as wide. Feet at (400, 500) and head at (400, 300)
      // give a box 200 high and 100 wide with its corner at (350, 300).
      a.boxHeight = std::abs(foot->y - head->y);
      a.boxWidth = a.boxHeight * 0.5f;
      a.boxX = (foot->x + head->x) * 0.5f - a.boxWidth * 0.5f;
      a.boxY = std::min(foot->y, head->y);
    }
    break;
  }
  glm::vec3 towardCamera = cameraPosition_ - feet;
  towardCamera.y = 0;
  // With the camera straight above the feet no horizontal direction is left, and normalising a
  // zero vector would give NaN.
  towardCamera = glm::length(towardCamera) > 0.01f ? glm::normalize(towardCamera) : glm::vec3(0, 0, -1);
  // The highest surface within 1.5 m below the feet.
  const DrawItem* ground = nullptr;
  // Also the limit of the search: each hit lowers it, so later items are probed only above the
  // best surface so far, and on a tie the first one stays.
  float groundDepth = 1.5f;
  glm::mat4 groundInverse(1);
  for (const DrawItem& item : items) {
    if (item.surface == Surface::Figure || item.shape == MeshShape::Sphere || item.shape == MeshShape::Capsule) continue;
    // A cheap test by bounding sphere, so that only a few items need a matrix inverse.
    if (glm::distance(glm::vec3(item.model[3]), feet) > item.radius + groundDepth) continue;  // nowhere near
    const glm::mat4 inverse = glm::inverse(item.model);
    // Probes straight down at 0.02, 0.06, 0.10 m and so on, so the depth found is accurate to one
    // step: a floor 0.09 m below the feet is found at 0.10.
    for (float depth = 0.02f; depth < groundDepth; depth += 0.04f) {
      if (!InsideUnitShape(item.shape, glm::vec3(inverse * glm::vec4(feet - glm::vec3(0, depth, 0), 1)))) continue;
      ground = &item;
      groundDepth = depth;
      groundInverse = inverse;
      break;
    }
  }
  if (!ground) return;
  // A spot of that surface between the avatar and the camera, where the body hides nothing.
  for (float ahead : {1.4f, 1.0f, 0.7f}) {
    const glm::vec3 spot = feet + towardCamera * ahead;
    // The same surface must also lie under the spot. Near an edge the farther spots can miss it,
    // which is why nearer ones are tried next; if none fits, the record gets no ground.
    if (!InsideUnitShape(ground->shape, glm::vec3(groundInverse * glm::vec4(spot - glm::vec3(0, groundDepth, 0), 1)))) continue;
    if (auto p = Project(spot)) {
      record.hasGround = true;
      record.ground = ground->color;
      record.groundScreen = *p;
      return;
    }
  }
}

void SceneRenderer::Draw(int width, int height, FrameRecord& record) {
  // A window shrunk to nothing may report 0, which would break the aspect ratio below.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  drawCalls_ = 0;
  World::Current().SetPresented(true);  // from now on its purely visual work is done
  const std::vector<Camera*> cameras = Camera::allCameras();
  // With several cameras the last in the list is used. An eye_ that has been set goes before all
  // of them, but keeps the default near and far planes.
  Camera* camera = cameras.empty() ? nullptr : cameras.back();
  hadCamera_ = camera != nullptr || eye_;
  record.hasCamera = hadCamera_;

  glViewport(0, 0, width_, height_);
  const auto& skyMaterial = RenderSettings::skybox();
  const bool fog = RenderSettings::fog();
  const Color fogColor = RenderSettings::fogColor();
  Color background = camera ? camera->backgroundColor : Camera{}.backgroundColor;
  if (skyMaterial) background = skyMaterial->color;
  glClearColor(background.r, background.g, background.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // The camera; a scene without one (a menu) is seen from a default viewpoint a little behind
  // and above the origin, looking forward, so what it shows there (a skin preview) stands in the
  // middle of the screen, where the menu's controls are laid out around it.
  Vector3 eyePosition(0, 1.2f, -1.6f);
  Quaternion eyeRotation = Euler(5, 0, 0);
  float fov = 60, nearPlane = 0.3f, farPlane = 1000;
  if (eye_) {
    eyePosition = eye_->position;
    eyeRotation = eye_->rotation;
    fov = eye_->fieldOfView;
  } else if (camera) {
    const glm::mat4 eyeWorld = list_.WorldMatrix(camera->object());
    eyePosition = glm::vec3(eyeWorld[3]);
    eyeRotation = camera->object().rotation();
    fov = camera->fieldOfView;
    nearPlane = camera->nearClipPlane;
    farPlane = camera->farClipPlane;
  }
  cameraPosition_ = eyePosition;
  // Built again from position and rotation alone, so a scale on the camera's object or its parents
  // does not distort the view.
  const glm::mat4 eyeWorld = glm::translate(glm::mat4(1), cameraPosition_) * glm::toMat4(eyeRotation);
  cameraForward_ = glm::normalize(glm::vec3(eyeWorld * glm::vec4(0, 0, 1, 0)));
  // The flip comes after the inverse: a point 5 m ahead of the eye has z = 5 in the camera's space
  // and -5 here, where OpenGL looks along -Z.
  const glm::mat4 view = kFlipZ * glm::inverse(eyeWorld);
  // The limits keep odd scene values usable: the tangent of half the angle runs off to infinity at
  // 180 degrees, and the near plane must be above 0.
  const glm::mat4 proj = glm::perspective(glm::radians(std::clamp(fov, 1.0f, 179.0f)),
                                          static_cast<float>(width_) / static_cast<float>(height_),
                                          std::max(nearPlane, 0.01f), std::max(farPlane, nearPlane + 0.1f));
  viewProj_ = proj * view;
  const glm::mat4 inverseViewProj = glm::inverse(viewProj_);

  // What to draw.
  const auto collectStart = std::chrono::steady_clock::now();
  list_.Collect();
  std::vector<DrawItem>& items = list_.items();
  // The index lists built below point into `items`, so from here on it must not be reordered or
  // shortened until the frame is done.
  LeaveOutWhatIsAtTheEye(items, cameraPosition_);
  record.renderers = static_cast<int>(items.size());

  // The sky: the map's colours on the horizon, measured once per map.
  const GameModeHandler* map = FindObjectOfType<GameModeHandler>();
  if (!map) {
    tintedMap_ = nullptr;
    mapTint_.reset();
  } else if (&map->object() != tintedMap_ || map->MapName != tintedMapName_) {
    // The map is remembered only when a tint was found; otherwise the measurement is tried again
    // next frame, for instance while the map has nothing to measure yet.
    mapTint_ = MapTint(items);
    if (mapTint_) {
      tintedMap_ = &map->object();
      tintedMapName_ = map->MapName;
    }
  }
  // Through a camera the sky is a gradient from its colour (the sky material's, else the
  // camera's background); a menu without a camera shows the plain background.
  SkyGradient sky;
  const bool drawSky = skyMaterial || hadCamera_;
  if (drawSky) {
    sky = MakeSky(background, mapTint_, fog ? std::optional<Color>(fogColor) : std::nullopt);
    // What shows at the top of the picture, where nothing stands.
    const glm::vec4 a = inverseViewProj * glm::vec4(0, 1, -1, 1), b = inverseViewProj * glm::vec4(0, 1, 1, 1);
    // The points a and b lie at the top middle of the picture on the near and far planes; after
    // the division by w, their difference is the direction of view there.
    record.sky = SkyColour(sky, glm::vec3(b) / b.w - glm::vec3(a) / a.w);
  } else {
    record.sky = background;
  }

  // What the camera sees, opaque front to back (hidden pixels then cost little), see-through
  // back to front; opaque ones grouped by mesh for instancing, nearest first within a mesh.
  const auto planes = FrustumPlanes(viewProj_);
  std::vector<int> opaque, seeThrough;
  // Indexed like `items`. Entries culled by the camera stay 0, but they are in neither list, so
  // the sorts never read them.
  std::vector<float> distance(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const DrawItem& item = items[i];
    const glm::vec3 centre(item.model[3]);
    if (!SphereInside(planes, centre, item.radius)) continue;
    distance[i] = glm::distance(centre, glm::vec3(cameraPosition_));
    // Eyes, hands and knobs far away are a pixel or two: not worth their triangles.
    if (item.coarse && item.radius < kSmallPart && distance[i] > kSmallPartDistance) continue;
    (item.color.a < kOpaque ? seeThrough : opaque).push_back(static_cast<int>(i));
  }
  std::sort(opaque.begin(), opaque.end(), [&](int a, int b) {
    const DrawItem &ia = items[static_cast<std::size_t>(a)], &ib = items[static_cast<std::size_t>(b)];
    if (MeshIndex(ia) != MeshIndex(ib)) return MeshIndex(ia) < MeshIndex(ib);
    return distance[static_cast<std::size_t>(a)] < distance[static_cast<std::size_t>(b)];
  });
  // Blending needs the far ones first, whatever their mesh. Box, sphere, box in depth therefore
  // costs three batches, where opaque items need at most one per mesh.
  std::sort(seeThrough.begin(), seeThrough.end(), [&](int a, int b) {
    return distance[static_cast<std::size_t>(a)] > distance[static_cast<std::size_t>(b)];
  });
  drawnObjects_ = static_cast<int>(opaque.size() + seeThrough.size());

  // Shadows as the quality level in force says: the sun's box around what the camera looks at.
  const QualityLevel& quality = QualitySettings::current();
  const int shadowSize = ShadowMapSize(quality);
  // What the shader is told: 0 for no shadows, 1 for hard edges, 2 for soft ones.
  const int shadowMode = shadowSize == 0 ? 0 : quality.shadows == ShadowQuality::HardOnly ? 1 : 2;
  glm::mat4 lightViewProj(1);
  std::vector<int> casters;
  if (shadowMode > 0) {
    // With a shadow distance of 40 the box is centred 20 m ahead of the camera and reaches 22 m to
    // each side, so it also takes in a little behind the viewer.
    const float radius = quality.shadowDistance * 0.5f + 2.0f;
    const glm::vec3 centre = glm::vec3(cameraPosition_) + cameraForward_ * (quality.shadowDistance * 0.5f);
    // The light stands 120 m back towards the sun, and the depth range of 1 to 260 leaves room for
    // tall things above the centre and for what lies below it.
    const glm::mat4 lightView = glm::lookAt(centre - kSunDirection * 120.0f, centre, glm::vec3(0, 1, 0));
    glm::mat4 lightProj = glm::ortho(-radius, radius, -radius, radius, 1.0f, 260.0f);
    if (quality.shadowProjection == ShadowProjection::StableFit) {
      // Snap to whole texels so the shadows do not shimmer as the camera moves.
      glm::vec4 origin = lightProj * lightView * glm::vec4(0, 0, 0, 1);
      origin *= static_cast<float>(shadowSize) * 0.5f;
      // `origin` is now the world's origin in texels. At 2048 texels, 100.3 rounds to 100, and the
      // shift of -0.3 texels becomes about -0.0003 in clip space. This holds still because the
      // box's size does not depend on the camera.
      const glm::vec4 rounded = glm::round(origin);
      const glm::vec4 offset = (rounded - origin) * (2.0f / static_cast<float>(shadowSize));
      lightProj[3][0] += offset.x;
      lightProj[3][1] += offset.y;
    }
    lightViewProj = lightProj * lightView;
    const auto lightPlanes = FrustumPlanes(lightViewProj);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const DrawItem& item = items[i];
      if (item.color.a < kOpaque || (item.coarse && item.radius < kSmallPart)) continue;  // small parts cast no shadow
      // Tested against the light's box, not the camera's view: something behind the viewer can
      // still throw its shadow into the picture.
      if (!SphereInside(lightPlanes, glm::vec3(item.model[3]), item.radius)) continue;
      casters.push_back(static_cast<int>(i));
    }
    std::stable_sort(casters.begin(), casters.end(), [&](int a, int b) {
      return MeshIndex(items[static_cast<std::size_t>(a)]) < MeshIndex(items[static_cast<std::size_t>(b)]);
    });
  }
  instances_.clear();
  std::vector<Batch> viewBatches, shadowBatches;
  // All three lists share one buffer, uploaded once before the first pass. Each batch's `first`
  // counts from the start of that buffer, so instances_ must not be cleared between these calls.
  AppendInstances(items, opaque, false, viewBatches);
  AppendInstances(items, seeThrough, true, viewBatches);
  AppendInstances(items, casters, false, shadowBatches);
  collectSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - collectStart).count();

  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const std::size_t bytes = instances_.size() * sizeof(float);
  if (bytes > instanceCapacity_) {
    // At least doubles, so a slowly growing scene does not enlarge the buffer every frame.
    instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
  } else {
    // Asking for fresh storage of the same size lets the driver hand out new memory instead of
    // waiting until the GPU has finished reading last frame's instances.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);  // orphan
  }
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());

  if (shadowMode > 0) {
    PrepareShadowMap(shadowSize);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize, shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // The light's view has no Z flip, so its winding is the opposite of the camera's. Without
    // culling that does not matter, and a one-sided plane casts a shadow from either side.
    glDisable(GL_CULL_FACE);
    glUseProgram(depthProgram_);
    SetUniform(depthProgram_, "uLightViewProj", lightViewProj);
    DrawBatches(shadowBatches, false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
  }

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);  // the Z flip mirrors the winding
  glUseProgram(litProgram_);
  SetUniform(litProgram_, "uViewProj", viewProj_);
  SetUniform(litProgram_, "uLightViewProj", lightViewProj);
  SetUniform(litProgram_, "uSunDirection", kSunDirection);
  SetUniform(litProgram_, "uSunColor", kSunColor);
  // The sky's own colour tints the light from above a little.
  const glm::vec3 skyTint = drawSky ? Rgb(sky.horizon) : glm::vec3(1);
  // A quarter of the sky light takes the horizon's colour, slightly brightened; a white horizon
  // gives a factor of 0.75 + 0.25 * 1.15 = 1.0375.
  SetUniform(litProgram_, "uSkyLight", kSkyLight * glm::mix(glm::vec3(1), skyTint * 1.15f, 0.25f));
  SetUniform(litProgram_, "uGroundLight", kGroundLight);
  SetUniform(litProgram_, "uShadows", shadowMode);
  SetUniform(litProgram_, "uShadowTexel", shadowSize > 0 ? 1.0f / static_cast<float>(shadowSize) : 0.0f);
  SetUniform(litProgram_, "uFog", fog ? 1 : 0);
  SetUniform(litProgram_, "uFogColor", Rgb(fogColor));
  SetUniform(litProgram_, "uFogDensity", RenderSettings::fogDensity());
  SetUniform(litProgram_, "uCameraPosition", glm::vec3(cameraPosition_));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  SetUniform(litProgram_, "uShadowMap", 0);
  DrawBatches(viewBatches, false);
  glDisable(GL_CULL_FACE);
  // After the opaque items, whose depth spares the covered pixels, and before the see-through
  // ones: those write no depth, so a later sky would paint over them.
  if (drawSky) DrawSky(inverseViewProj, sky);
  if (!seeThrough.empty()) {
    // DrawSky switched programs. The uniforms set above belong to litProgram_ and still hold, so
    // they are not sent again.
    glUseProgram(litProgram_);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // See-through surfaces are tested against the solid ones but leave the depth buffer alone, so
    // particles drawn next still show behind them.
    glDepthMask(GL_FALSE);
    DrawBatches(viewBatches, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
  }
  DrawParticles(viewProj_, height_, record);
  glBindVertexArray(0);
  // Needs this frame's viewProj_ and camera position, and `items` as they were drawn.
  RecordAvatarsAndGround(items, record);
}

}  // namespace scramble::client
