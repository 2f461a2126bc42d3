// The map's picture before a round: the map's own template, drawn once into a texture.
#include "client/GlProgram.h"
#include "client/SceneRenderer.h"
#include "match/GameModeHandler.h"
#include "match/RoundMap.h"
#include "platform/engine.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace scramble::client {

namespace {

constexpr int kMostMaps = 256;
const glm::vec3 kPictureSun = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.45f));

/// The template's prototype root whose round rules show `sprite`, or nullptr.
Object* MapPrototype(const std::string& sprite) {
  // Indices must run without a gap: the first one that does not load ends the search.
  for (int index = 0; index < kMostMaps; ++index) {
    const Template map = Resources::Load(MapTemplatePath(index));
    if (!map) break;
    const GameModeHandler* rules = map.Peek<GameModeHandler>();
    if (!rules || rules->MapImage.name != sprite) continue;
    // The rules may sit on a child, so climb to the top to take in the whole map.
    Object* root = &rules->object();
    while (root->parent()) root = root->parent();
    return root;
  }
  return nullptr;
}

/// Calls `visit` with the world corners of the box around each item's mesh, leaving out
/// backdrops far larger than any course.
template <class Visit>
void ForEachCorner(const std::vector<DrawItem>& items, Visit visit) {
  for (const DrawItem& item : items) {
    // Skipped for measuring only: the item stays in the list and is still drawn, so it may run
    // past the picture's edges.
    if (item.largest > 400) continue;
    // Half sizes in the mesh's own space: one unit across by default, two units tall for capsules
    // and cylinders, and ten by ten and flat for planes.
    glm::vec3 half(0.5f);
    if (item.shape == MeshShape::Capsule || item.shape == MeshShape::Cylinder) half.y = 1;
    if (item.shape == MeshShape::Plane) half = glm::vec3(5, 0, 5);
    // The three bits of k pick the signs, so k = 5 is the corner at +x, -y, +z.
    for (int k = 0; k < 8; ++k) {
      const glm::vec3 corner((k & 1 ? 1 : -1) * half.x, (k & 2 ? 1 : -1) * half.y, (k & 4 ? 1 : -1) * half.z);
      visit(glm::vec3(item.model * glm::vec4(corner, 1)));
    }
  }
}

}  // namespace

// Returns the texture for a map, drawing it on the first request and answering from pictures_
// afterwards. Needs a current GL context, and reuses the renderer's instance buffer and lit
// program.
unsigned SceneRenderer::MapPicture(const std::string& sprite, float aspect) {
  // One picture per map and shape of frame (in steps of a tenth).
  aspect = std::clamp(std::round(aspect * 10) / 10, 0.5f, 8.0f);
  const std::string key = sprite + "@" + std::to_string(aspect);
  if (auto it = pictures_.find(key); it != pictures_.end()) return it->second;
  // The entry exists from here on, so a failure is remembered as 0 and not tried again for this
  // key.
  unsigned& texture = pictures_[key];
  // An aspect of 2 gives 1024 by 512; anything below 1 is capped to a square.
  const int width = 1024, height = std::clamp(static_cast<int>(1024 / aspect), 96, 1024);
  Object* root = MapPrototype(sprite);
  if (!root) return texture = 0;
  DrawList list;
  list.CollectUnder(*root);
  const std::vector<DrawItem>& items = list.items();
  if (items.empty()) return texture = 0;

  // Seen from above and from a side, the course running left to right (or,
  // for an arena about as wide as long, from behind its start): the whole of it in view.
  glm::vec3 low(1e9f), high(-1e9f);
  ForEachCorner(items, [&](const glm::vec3& p) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  });
  // Still inverted when every item was skipped as a backdrop, which leaves nothing to frame.
  if (low.x > high.x) return texture = 0;
  const glm::vec3 middle = (low + high) * 0.5f;
  // A course 100 long and 40 wide passes (100 >= 60) and is seen from the side; one 50 long does
  // not.
  const bool lengthwise = high.z - low.z >= 1.5f * (high.x - low.x);
  const glm::vec3 look = glm::normalize(lengthwise ? glm::vec3(-0.9f, -0.6f, 0.3f) : glm::vec3(0, -1, 0.7f));
  const glm::vec3 ahead = glm::normalize(glm::vec3(look.x, 0, look.z));
  const glm::vec3 right(ahead.z, 0, -ahead.x);  // the world is left-handed
  glm::vec3 up = glm::normalize(glm::cross(right, look));
  if (up.y < 0) up = -up;
  // Second pass: the same corners measured along the view's axes, relative to the middle, to find
  // the tightest frame and depth range.
  glm::vec2 lowView(1e9f), highView(-1e9f);
  float nearest = 1e9f, farthest = -1e9f;
  ForEachCorner(items, [&](const glm::vec3& p) {
    const glm::vec3 c = p - middle;
    const glm::vec2 v(glm::dot(c, right), glm::dot(c, up));
    lowView = glm::min(lowView, v);
    highView = glm::max(highView, v);
    nearest = std::min(nearest, glm::dot(c, look));
    farthest = std::max(farthest, glm::dot(c, look));
  });
  nearest -= 1;
  farthest += 1;
  const float frame = static_cast<float>(width) / static_cast<float>(height);
  const glm::vec2 centre = (lowView + highView) * 0.5f;
  // Four percent of margin, and at least 1 so the divisions below never meet zero.
  glm::vec2 half = glm::max((highView - lowView) * 0.5f * 1.04f, glm::vec2(1));
  // Widens the shorter side to the texture's shape so nothing is stretched or cut: half sizes 10
  // by 10 in a 2:1 frame become 20 by 10.
  if (half.x < half.y * frame) {
    half.x = half.y * frame;
  } else {
    half.y = half.x / frame;
  }
  // An orthographic view built from the axes: screen x along `right`, y along `up`, depth
  // along `look` (near -1, far +1).
  const float depth = std::max(farthest - nearest, 1.0f);
  // glm indexes by column first, so each pass writes one column, and the axes end up as rows.
  glm::mat4 viewProj(0);
  for (int i = 0; i < 3; ++i) {
    viewProj[i][0] = right[i] / half.x;
    viewProj[i][1] = up[i] / half.y;
    viewProj[i][2] = 2 * look[i] / depth;
  }
  viewProj[3][0] = -(glm::dot(middle, right) + centre.x) / half.x;
  viewProj[3][1] = -(glm::dot(middle, up) + centre.y) / half.y;
  // With nearest -21 and farthest 21, depth is 42: a point at -21 along look maps to -1, the
  // middle to 0.
  viewProj[3][2] = -2 * (glm::dot(middle, look) + nearest) / depth - 1;
  viewProj[3][3] = 1;
  // Only passed to the shader as the camera position; the orthographic matrix does not depend on
  // it.
  const glm::vec3 eye = middle - look * 500.0f;

  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // One framebuffer and depth buffer serve all pictures; the depth storage is set again each time
  // because heights differ.
  if (!pictureFbo_) {
    glGenFramebuffers(1, &pictureFbo_);
    glGenRenderbuffers(1, &pictureDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, pictureDepth_);
    }
  glBindRenderbuffer(GL_RENDERBUFFER, pictureDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, pictureFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, pictureDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(1, &texture);
    return texture = 0;
  }
  glViewport(0, 0, width, height);
  glClearColor(0.55f, 0.78f, 0.98f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  std::vector<int> opaque, seeThrough;
  for (std::size_t i = 0; i < items.size(); ++i) (items[i].color.a < 0.99f ? seeThrough : opaque).push_back(static_cast<int>(i));
  // Brings items with the same mesh together for batching; the stable sort keeps their order
  // within a mesh.
  std::stable_sort(opaque.begin(), opaque.end(), [&](int a, int b) {
    return MeshIndex(items[static_cast<std::size_t>(a)]) < MeshIndex(items[static_cast<std::size_t>(b)]);
  });
  instances_.clear();
  std::vector<Batch> batches;
  AppendInstances(items, opaque, false, batches);
  AppendInstances(items, seeThrough, true, batches);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const std::size_t bytes = instances_.size() * sizeof(float);
  // The capacity never shrinks here, and the null upload asks for fresh storage before the
  // instances are copied in.
  instanceCapacity_ = std::max(bytes, instanceCapacity_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());

  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glUseProgram(litProgram_);
  SetUniform(litProgram_, "uViewProj", viewProj);
  SetUniform(litProgram_, "uLightViewProj", glm::mat4(1));
  SetUniform(litProgram_, "uSunDirection", kPictureSun);
  SetUniform(litProgram_, "uSunColor", glm::vec3(0.6f));
  SetUniform(litProgram_, "uSkyLight", glm::vec3(0.5f, 0.52f, 0.56f));
  SetUniform(litProgram_, "uGroundLight", glm::vec3(0.32f));
  SetUniform(litProgram_, "uShadows", 0);
  SetUniform(litProgram_, "uFog", 0);
  SetUniform(litProgram_, "uCameraPosition", eye);
  DrawBatches(batches, false);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // See-through items come after the opaque ones and are tested against their depth, but write
  // none, so they do not hide each other.
  glDepthMask(GL_FALSE);
  DrawBatches(batches, true);
  // Must be restored: glClear obeys the depth mask, so a later depth clear would otherwise do
  // nothing.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width_, height_);
  return texture;
}

}  // namespace scramble::client
