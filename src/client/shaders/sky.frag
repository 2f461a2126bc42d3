#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBelow;
out vec4 fragColor;
// The same gradient as the renderer's SkyColour: the top colour from a quarter up, the horizon's
// at it, the depth below darkening away under it.
void main() {
  vec4 a = uInverseViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 color = dir.y >= 0.0 ? mix(uHorizon, uTop, smoothstep(0.0, 0.25, dir.y))
                            : mix(uHorizon, uBelow, smoothstep(0.0, 0.5, -dir.y));
  fragColor = vec4(color, 1.0);
}
