#version 330 core
in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBelow;
out vec4 fragColor;
// The same gradient as the renderer's SkyColour: the top colour from a quarter up, the horizon's
// at it, the depth below darkening away under it.
void main() {
  float up = normalize(vRay).y;
  vec3 color = up >= 0.0 ? mix(uHorizon, uTop, smoothstep(0.0, 0.25, up))
                         : mix(uHorizon, uBelow, smoothstep(0.0, 0.5, -up));
  fragColor = vec4(color, 1.0);
}
