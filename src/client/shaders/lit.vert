#version 330 core
// One instance per drawn object: its model matrix, colour, surface and texture placement.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iKind;     // x: surface, y: mesh shape
layout(location = 9) in vec4 iTexture;  // xy: offset, zw: scale
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLight;
out vec3 vLocal;
out vec3 vLocalNormal;
flat out vec3 vScale;
flat out vec4 vColor;
flat out ivec2 vKind;
flat out vec4 vTexture;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPos, 1.0);
  mat3 m = mat3(model);
  // The cofactor matrix turns normals as the inverse transpose would, up to a positive factor
  // (its sign fixed by the determinant's), without an inverse per vertex.
  mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  float handed = dot(m[0], cross(m[1], m[2])) < 0.0 ? -1.0 : 1.0;
  vWorld = world.xyz;
  vNormal = handed * (cofactor * aNormal);
  vUv = aUv;
  vLight = uLightViewProj * world;
  vLocal = aPos;
  vLocalNormal = aNormal;
  vScale = vec3(length(m[0]), length(m[1]), length(m[2]));
  vColor = iColor;
  vKind = ivec2(iKind.xy + 0.5);
  vTexture = iTexture;
  gl_Position = uViewProj * world;
}
