#include "client/SceneRenderer.h"

#include "client/GlProgram.h"
#include "client/Meshes.h"
#include "client/ModelAnimation.h"
#include "client/Shaders.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/movement.h"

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

// The sun: the direction its light travels, and how strong it and the sky light are.
const glm::vec3 kSunDirection = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));
const glm::vec3 kSunColor(0.62f);
const glm::vec3 kAmbient(0.42f);
constexpr int kParticlesPerSystem = 28;

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

/// A left-handed world (Z forward) seen through OpenGL's right-handed eye space.
const glm::mat4 kFlipZ = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1));

std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352d;
  x ^= x >> 15;
  x *= 0x846ca68b;
  x ^= x >> 16;
  return x;
}

float Unit(std::uint32_t& state) {
  state = Hash(state + 0x9e3779b9u);
  return static_cast<float>(state & 0xffffff) / static_cast<float>(0xffffff);
}

std::uint32_t NameSeed(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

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

}  // namespace

SceneRenderer::SceneRenderer() {
  litProgram_ = LinkProgram(shaders::kLitVert, shaders::kLitFrag);
  uModel_ = glGetUniformLocation(litProgram_, "uModel");
  uNormalMatrix_ = glGetUniformLocation(litProgram_, "uNormalMatrix");
  uColor_ = glGetUniformLocation(litProgram_, "uColor");
  uPattern_ = glGetUniformLocation(litProgram_, "uPattern");
  uTexOffset_ = glGetUniformLocation(litProgram_, "uTexOffset");
  uTexScale_ = glGetUniformLocation(litProgram_, "uTexScale");
  depthProgram_ = LinkProgram(shaders::kDepthVert, shaders::kDepthFrag);
  skyProgram_ = LinkProgram(shaders::kSkyVert, shaders::kSkyFrag);
  particleProgram_ = LinkProgram(shaders::kParticleVert, shaders::kParticleFrag);

  for (int s = 0; s < 6; ++s) {
    const MeshData data = BuildMesh(static_cast<MeshShape>(s));
    Mesh& m = meshes_[static_cast<std::size_t>(s)];
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(unsigned)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    m.count = static_cast<int>(data.indices.size());
  }
  glGenVertexArrays(1, &skyVao_);

  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  glGenBuffers(1, &particleVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  constexpr GLsizei kStride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(7 * sizeof(float)));
  glBindVertexArray(0);

  glGenFramebuffers(1, &shadowFbo_);
  glGenTextures(1, &shadowTexture_);
}

SceneRenderer::~SceneRenderer() {
  for (Mesh& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteVertexArrays(1, &particleVao_);
  glDeleteBuffers(1, &particleVbo_);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowTexture_);
  for (unsigned p : {litProgram_, depthProgram_, skyProgram_, particleProgram_}) glDeleteProgram(p);
}

std::optional<Vector2> SceneRenderer::Project(const Vector3& world) const {
  const glm::vec4 clip = viewProj_ * glm::vec4(world, 1);
  if (clip.w <= 0.05f) return std::nullopt;
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  return Vector2((ndc.x * 0.5f + 0.5f) * static_cast<float>(width_), (0.5f - ndc.y * 0.5f) * static_cast<float>(height_));
}

void SceneRenderer::DrawSky(const glm::mat4& inverseViewProj, const Color& top, const Color& horizon) {
  glDisable(GL_DEPTH_TEST);
  glUseProgram(skyProgram_);
  SetUniform(skyProgram_, "uInverseViewProj", inverseViewProj);
  SetUniform(skyProgram_, "uTop", Rgb(top));
  SetUniform(skyProgram_, "uHorizon", Rgb(horizon));
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glEnable(GL_DEPTH_TEST);
}

void SceneRenderer::DrawShadowMap(const std::vector<DrawItem>& items, const glm::mat4& lightViewProj, int size) {
  if (size != shadowSize_) {
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    shadowSize_ = size;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, size, size);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glUseProgram(depthProgram_);
  SetUniform(depthProgram_, "uLightViewProj", lightViewProj);
  const GLint model = glGetUniformLocation(depthProgram_, "uModel");
  for (const DrawItem& item : items) {
    if (item.material->color.a < 0.99f) continue;
    const Mesh& mesh = meshes_[static_cast<std::size_t>(item.shape)];
    glUniformMatrix4fv(model, 1, GL_FALSE, &item.model[0][0]);
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::DrawParticles(const glm::mat4& viewProj, int height, FrameRecord& record) {
  std::vector<float> data;
  const double now = World::Current().time();
  for (ParticleSystem* ps : FindObjectsOfType<ParticleSystem>()) {
    if (!ps->isActiveAndEnabled() || !ps->isPlaying()) continue;
    ++record.particles;
    const glm::vec3 origin = glm::vec3(list_.WorldMatrix(ps->object())[3]);
    const float age = static_cast<float>(now - ps->lastPlayTime());
    const float life = std::max(0.3f, std::min(ps->duration, 2.0f));
    for (int i = 0; i < kParticlesPerSystem; ++i) {
      std::uint32_t state = NameSeed(ps->name()) ^ Hash(static_cast<std::uint32_t>(ps->playCount() * 131 + i));
      // Each particle is born at its own moment of the play and lives `life` seconds; looping
      // and long effects keep re-emitting.
      const float born = Unit(state) * std::max(ps->duration - life, 0.0f) + Unit(state) * 0.25f;
      float t = age - born;
      if (ps->loop || ps->duration > life) t = std::fmod(std::max(t, 0.0f), life);
      if (t < 0 || t > life) continue;
      const glm::vec3 dir = glm::normalize(glm::vec3(Unit(state) - 0.5f, Unit(state) * 0.8f + 0.4f, Unit(state) - 0.5f));
      const float speed = 1.5f + 2.5f * Unit(state);
      const glm::vec3 p = origin + dir * speed * t + glm::vec3(0, -2.0f * t * t, 0);
      const float fade = 1 - t / life;
      const Color& c = ps->startColor;
      data.insert(data.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a * fade, 0.12f + 0.1f * Unit(state)});
    }
  }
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
  glDepthMask(GL_FALSE);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(data.size() / 8));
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
      a.boxHeight = std::abs(foot->y - head->y);
      a.boxWidth = a.boxHeight * 0.5f;
      a.boxX = (foot->x + head->x) * 0.5f - a.boxWidth * 0.5f;
      a.boxY = std::min(foot->y, head->y);
    }
    break;
  }
  glm::vec3 towardCamera = cameraPosition_ - feet;
  towardCamera.y = 0;
  towardCamera = glm::length(towardCamera) > 0.01f ? glm::normalize(towardCamera) : glm::vec3(0, 0, -1);
  // The highest surface within 1.5 m below the feet.
  const DrawItem* ground = nullptr;
  float groundDepth = 1.5f;
  glm::mat4 groundInverse(1);
  for (const DrawItem& item : items) {
    if (item.shape == MeshShape::Sphere || item.shape == MeshShape::Capsule) continue;
    const glm::mat4 inverse = glm::inverse(item.model);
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
    if (!InsideUnitShape(ground->shape, glm::vec3(groundInverse * glm::vec4(spot - glm::vec3(0, groundDepth, 0), 1)))) continue;
    if (auto p = Project(spot)) {
      record.hasGround = true;
      record.ground = ground->material->color;
      record.groundScreen = *p;
      return;
    }
  }
}

void SceneRenderer::Draw(int width, int height, FrameRecord& record) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  World::Current().SetPresented(true);  // from now on its purely visual work is done
  const std::vector<Camera*> cameras = Camera::allCameras();
  Camera* camera = cameras.empty() ? nullptr : cameras.back();
  hadCamera_ = camera != nullptr || eye_;
  record.hasCamera = hadCamera_;

  glViewport(0, 0, width_, height_);
  const auto& sky = RenderSettings::skybox();
  const bool fog = RenderSettings::fog();
  const Color fogColor = RenderSettings::fogColor();
  Color background = camera ? camera->backgroundColor : Camera{}.backgroundColor;
  if (sky) background = sky->color;
  record.sky = background;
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
  const glm::mat4 eyeRigid = glm::translate(glm::mat4(1), cameraPosition_) * glm::toMat4(eyeRotation);
  const glm::mat4 eyeWorld = eyeRigid;
  const glm::mat4 view = kFlipZ * glm::inverse(eyeRigid);
  const glm::mat4 proj = glm::perspective(glm::radians(std::clamp(fov, 1.0f, 179.0f)),
                                          static_cast<float>(width_) / static_cast<float>(height_),
                                          std::max(nearPlane, 0.01f), std::max(farPlane, nearPlane + 0.1f));
  viewProj_ = proj * view;

  if (sky) {
    Color horizon = Lerp(sky->color, Color{1, 1, 1, 1}, 0.55f);
    if (fog) horizon = fogColor;
    DrawSky(glm::inverse(viewProj_), sky->color, horizon);
  }

  // What to draw.
  const auto collectStart = std::chrono::steady_clock::now();
  list_.Collect();
  std::vector<DrawItem>& items = list_.items();
  LeaveOutWhatIsAtTheEye(items, cameraPosition_);
  record.renderers = static_cast<int>(items.size());
  collectSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - collectStart).count();

  // Shadows as the quality level in force says.
  const QualityLevel& quality = QualitySettings::current();
  int shadowMode = quality.shadows == ShadowQuality::Disable ? 0 : quality.shadows == ShadowQuality::HardOnly ? 1 : 2;
  if (quality.shadowDistance <= 0) shadowMode = 0;
  glm::mat4 lightViewProj(1);
  int shadowSize = quality.shadowCascades >= 2 ? 2048 : 1024;
  if (shadowMode > 0) {
    const float radius = quality.shadowDistance * 0.5f + 2.0f;
    const glm::vec3 look = glm::vec3(eyeWorld * glm::vec4(0, 0, 1, 0));
    glm::vec3 centre = cameraPosition_ + glm::normalize(look) * (quality.shadowDistance * 0.5f);
    const glm::mat4 lightView = glm::lookAt(centre - kSunDirection * 120.0f, centre, glm::vec3(0, 1, 0));
    glm::mat4 lightProj = glm::ortho(-radius, radius, -radius, radius, 1.0f, 260.0f);
    if (quality.shadowProjection == ShadowProjection::StableFit) {
      // Snap to whole texels so the shadows do not shimmer as the camera moves.
      glm::vec4 origin = lightProj * lightView * glm::vec4(0, 0, 0, 1);
      origin *= static_cast<float>(shadowSize) * 0.5f;
      const glm::vec4 rounded = glm::round(origin);
      glm::vec4 offset = (rounded - origin) * (2.0f / static_cast<float>(shadowSize));
      lightProj[3][0] += offset.x;
      lightProj[3][1] += offset.y;
    }
    lightViewProj = lightProj * lightView;
    DrawShadowMap(items, lightViewProj, shadowSize);
    glViewport(0, 0, width_, height_);
  }

  // Opaque first, then the see-through ones from far to near.
  std::stable_sort(items.begin(), items.end(), [&](const DrawItem& a, const DrawItem& b) {
    const bool ta = a.material->color.a < 0.99f, tb = b.material->color.a < 0.99f;
    if (ta != tb) return tb;
    if (!ta) return false;
    return glm::distance(glm::vec3(a.model[3]), cameraPosition_) > glm::distance(glm::vec3(b.model[3]), cameraPosition_);
  });

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);  // the Z flip mirrors the winding
  glUseProgram(litProgram_);
  SetUniform(litProgram_, "uViewProj", viewProj_);
  SetUniform(litProgram_, "uLightViewProj", lightViewProj);
  SetUniform(litProgram_, "uSunDirection", kSunDirection);
  SetUniform(litProgram_, "uSunColor", kSunColor);
  SetUniform(litProgram_, "uAmbient", kAmbient);
  SetUniform(litProgram_, "uShadows", shadowMode);
  SetUniform(litProgram_, "uShadowTexel", 1.0f / static_cast<float>(shadowSize));
  SetUniform(litProgram_, "uFog", fog ? 1 : 0);
  SetUniform(litProgram_, "uFogColor", Rgb(fogColor));
  SetUniform(litProgram_, "uFogDensity", RenderSettings::fogDensity());
  SetUniform(litProgram_, "uCameraPosition", cameraPosition_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  SetUniform(litProgram_, "uShadowMap", 0);
  bool blending = false;
  for (const DrawItem& item : items) {
    const Material& m = *item.material;
    const bool seeThrough = m.color.a < 0.99f;
    if (seeThrough && !blending) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      blending = true;
    }
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, &item.model[0][0]);
    glUniformMatrix3fv(uNormalMatrix_, 1, GL_FALSE, &normalMatrix[0][0]);
    glUniform4f(uColor_, m.color.r, m.color.g, m.color.b, m.color.a);
    glUniform1i(uPattern_, !m.mainTexture.empty() ? 1 : item.largest >= 4 ? 2 : 0);
    glUniform2f(uTexOffset_, m.mainTextureOffset.x, m.mainTextureOffset.y);
    glUniform2f(uTexScale_, m.mainTextureScale.x, m.mainTextureScale.y);
    const Mesh& mesh = meshes_[static_cast<std::size_t>(item.shape)];
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
  }
  if (blending) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  glDisable(GL_CULL_FACE);
  DrawParticles(viewProj_, height_, record);
  glBindVertexArray(0);
  RecordAvatarsAndGround(items, record);
}

}  // namespace scramble::client
