#pragma once
/// The client's GLSL programs (OpenGL 3.3 core), from the files in src/client/shaders/, compiled
/// into the library as strings at build time: the executable needs no files beside it.
///
/// lit:      the scene's meshes, one instanced draw per mesh (model matrix, colour and surface
///           per instance): sun and sky light by normal, shadow map, a darker rim along edges,
///           surface patterns, fog.
/// depth:    the same instances into the sun's shadow map.
/// sky:      a full-screen triangle with the sky's gradient from the view direction.
/// particle: round points, sized by distance.

namespace scramble::client::shaders {

extern const char* const kLitVert;
extern const char* const kLitFrag;
extern const char* const kDepthVert;
extern const char* const kDepthFrag;
extern const char* const kSkyVert;
extern const char* const kSkyFrag;
extern const char* const kParticleVert;
extern const char* const kParticleFrag;

}  // namespace scramble::client::shaders
