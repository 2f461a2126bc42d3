#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aSizeSpin;  // x: size in metres, y: turn of a paper piece (0: a round drop)
uniform mat4 uViewProj;
uniform float uPixelsPerUnit;
out vec4 vColor;
flat out float vSpin;
void main() {
  gl_Position = uViewProj * vec4(aPos, 1.0);
  gl_PointSize = clamp(aSizeSpin.x * uPixelsPerUnit / max(gl_Position.w, 0.1), 1.0, 64.0);
  vColor = aColor;
  vSpin = aSizeSpin.y;
}
