#version 330 core
in vec4 vColor;
flat in float vSpin;
out vec4 fragColor;
void main() {
  vec2 d = gl_PointCoord - 0.5;
  if (vSpin == 0.0) {
    if (dot(d, d) > 0.25) discard;
  } else {
    // A paper strip turning as it flutters: a rectangle that narrows with the turn.
    float c = cos(vSpin), s = sin(vSpin);
    vec2 r = vec2(c * d.x - s * d.y, s * d.x + c * d.y);
    if (abs(r.x) > 0.45 || abs(r.y) > 0.2 * abs(cos(vSpin * 1.7)) + 0.04) discard;
  }
  fragColor = vColor;
}
