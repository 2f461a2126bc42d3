#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLight;
uniform vec4 uColor;
uniform int uPattern;      // 0 plain, 1 the material's texture, 2 a faint floor grid
uniform vec2 uTexOffset;
uniform vec2 uTexScale;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uShadows;      // 0 none, 1 hard, 2 filtered
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCameraPosition;
out vec4 fragColor;

float Shadow(float slope) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0015 + 0.003 * slope;
  if (uShadows == 1) return texture(uShadowMap, vec3(p.xy, p.z - bias));
  float sum = 0.0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - bias));
  return sum / 9.0;
}

void main() {
  vec3 n = normalize(vNormal);
  vec3 base = uColor.rgb;
  if (uPattern == 1) {
    vec2 uv = vUv * uTexScale + uTexOffset;
    float stripe = step(0.5, fract((uv.x + uv.y) * 2.0));
    float dots = step(0.35, length(fract(uv * 4.0) - 0.5));
    base *= mix(0.72, 1.0, stripe) * mix(0.88, 1.0, dots);
  } else if (uPattern == 2) {
    vec2 cell = floor(vWorld.xz + 0.001);
    base *= mix(0.95, 1.0, mod(cell.x + cell.y, 2.0));
  }
  float facing = dot(n, -uSunDirection);
  float diffuse = max(facing, 0.0);
  float lit = 1.0;
  if (uShadows > 0 && diffuse > 0.0) lit = Shadow(1.0 - clamp(facing, 0.0, 1.0));
  vec3 color = base * (uAmbient + uSunColor * diffuse * lit);
  if (uFog == 1) {
    float d = length(vWorld - uCameraPosition) * uFogDensity;
    color = mix(uFogColor, color, clamp(exp(-d * d), 0.0, 1.0));
  }
  fragColor = vec4(color, uColor.a);
}
