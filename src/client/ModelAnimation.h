#pragma once
/// How the renderer animates a character model from its animator's parameters.
///
/// The game sets "ForwardSpeed", "HorizontalSpeed" and "IsGrounded" and fires "win"; the content
/// builds the model as a bean (a body with a visor and a belt). This turns them into a figure:
/// the bean's own renderers, posed, and the parts the renderer adds — eyes with pupils on the
/// visor, a mouth, arms with hands, legs with shoes — that run (legs and arms swing against each
/// other, the body bobs and leans), jump (knees up, arms thrown up), fall (arms and legs flail)
/// and celebrate (hops, a slow turn, waving). Everything follows from the parameters, the world's
/// clock and what the renderer saw of the model in earlier frames (`FigureMemory`): the same game
/// state draws the same picture, whatever the wall clock.

#include <glm/mat4x4.hpp>

#include <array>
#include <cstdint>
#include <string_view>

namespace scramble {
class Animator;
}

namespace scramble::client {

/// Whether the animator poses a character (it declares "ForwardSpeed").
bool IsPosedModel(const Animator& animator);

/// The animator parameter's value (a bool reads 0 or 1) without the animator's warnings for
/// undeclared names; `otherwise` when it is not declared.
float ParameterValue(const Animator& animator, std::string_view name, float otherwise = 0);

/// What the figure does now.
enum class FigureAction : std::uint8_t { Idle, Run, Jump, Fall, Celebrate };

/// What a part is painted with: the skin's body colour, a shade of it, its accent (visor and
/// belt), or the eyes' own white and black.
enum class FigurePaint : std::uint8_t { Body, BodyShade, Accent, EyeWhite, Pupil };

enum class FigureMesh : std::uint8_t { Sphere, Capsule, Box };

/// One added part, placed in the model root's space (its origin at the feet, +Z forward).
struct FigurePart {
  FigureMesh mesh;
  FigurePaint paint;
  glm::mat4 local;
};

/// What the animation remembers of one model between frames: how it moved vertically and since
/// when it is off the ground, from its positions at the world's times.
struct FigureMemory {
  double lastTime = -1;
  float lastHeight = 0;
  float verticalSpeed = 0;  ///< metres per second, smoothed
  double airborneSince = -1;
};

/// The parameters that drive a figure, read from its animator.
struct FigureInput {
  float forwardSpeed = 0;
  float sidewaysSpeed = 0;
  bool grounded = true;
  bool celebrating = false;  ///< "win" has fired
  float clipSpeed = 1;       ///< the animator's playback speed
};
FigureInput ReadFigureInput(const Animator& animator);

struct FigurePose {
  FigureAction action = FigureAction::Idle;
  /// Where the bean's own renderers go, in the root's space (legs take its lower part).
  glm::mat4 body{1};
  static constexpr std::size_t kParts = 13;
  std::array<FigurePart, kParts> parts{};
};

/// The figure at world time `time` whose root stands at world height `height`. `variation`
/// (any number fixed per model) puts its steps and blinks out of step with the others'.
/// `memory` is this model's and is updated.
FigurePose PoseFigure(const FigureInput& input, double time, float height, std::uint32_t variation, FigureMemory& memory);

}  // namespace scramble::client
