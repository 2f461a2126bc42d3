#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLight;
in vec3 vLocal;
in vec3 vLocalNormal;
flat in vec3 vScale;
flat in vec4 vColor;
flat in ivec2 vKind;
flat in vec4 vTexture;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uSkyLight;     // light from above, tinted by the sky
uniform vec3 uGroundLight;  // light bounced from below
uniform int uShadows;       // 0 none, 1 hard, 2 filtered
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCameraPosition;
out vec4 fragColor;

const int kTextured = 1, kGrid = 2, kDoor = 3, kFigure = 4;
const int kBox = 0, kCylinder = 3, kHexagon = 4, kPlane = 5;
const float kRimWidth = 0.07;  // metres

float Shadow(float slope) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0015 + 0.003 * slope;
  // The texture compares with linear filtering: one fetch is a 2x2 filtered test already.
  if (uShadows == 1) return texture(uShadowMap, vec3(p.xy, p.z - bias));
  float sum = 0.0;
  sum += texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * uShadowTexel, p.z - bias));
  sum += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * uShadowTexel, p.z - bias));
  sum += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * uShadowTexel, p.z - bias));
  sum += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * uShadowTexel, p.z - bias));
  return sum * 0.25;
}

/// Metres from the fragment to the nearest edge of the face it lies on.
float EdgeDistance() {
  vec3 p = vLocal;
  vec3 an = abs(vLocalNormal);
  if (vKind.y == kBox) {
    vec3 d = (0.5 - abs(p)) * vScale;
    if (an.x > 0.5) return min(d.y, d.z);
    if (an.y > 0.5) return min(d.x, d.z);
    return min(d.x, d.y);
  }
  if (vKind.y == kHexagon) {
    // Corners at every 60 degrees from +Z, sides facing 30 degrees past them.
    vec2 q = p.xz;
    float across = max(abs(q.x), max(abs(dot(q, vec2(0.5, 0.8660254))), abs(dot(q, vec2(0.5, -0.8660254)))));
    float cap = (0.4330127 - across) * vScale.x;
    if (an.y > 0.5) return cap;
    float corner = 1e3;
    for (int k = 0; k < 6; ++k) {
      float a = float(k) * 1.0471976;
      corner = min(corner, length(q - 0.5 * vec2(sin(a), cos(a))));
    }
    return min(corner * vScale.x, (0.5 - abs(p.y)) * vScale.y);
  }
  if (vKind.y == kCylinder) {
    if (an.y > 0.5) return (0.5 - length(p.xz)) * vScale.x;
    return (1.0 - abs(p.y)) * vScale.y;
  }
  if (vKind.y == kPlane) return min((5.0 - abs(p.x)) * vScale.x, (5.0 - abs(p.z)) * vScale.z);
  return 1e3;
}

void main() {
  vec3 n = normalize(vNormal);
  vec3 toEye = normalize(uCameraPosition - vWorld);
  vec3 base = vColor.rgb;
  int surface = vKind.x;
  if (surface == kTextured) {
    vec2 uv = vUv * vTexture.zw + vTexture.xy;
    float stripe = step(0.5, fract((uv.x + uv.y) * 2.0));
    float dots = step(0.35, length(fract(uv * 4.0) - 0.5));
    base *= mix(0.72, 1.0, stripe) * mix(0.88, 1.0, dots);
  } else if (surface == kGrid) {
    vec2 cell = floor(vWorld.xz + 0.001);
    base *= mix(0.95, 1.0, mod(cell.x + cell.y, 2.0));
  } else if (surface == kDoor) {
    // Upright planks with a darker frame round each panel.
    float across = abs(vLocalNormal.z) > 0.5 ? vLocal.x * vScale.x : vLocal.z * vScale.z;
    float plank = fract(across / 0.3 + 0.5);
    base *= mix(0.86, 1.0, smoothstep(0.0, 0.08, plank) * smoothstep(1.0, 0.92, plank));
    base *= 0.93 + 0.07 * sin(floor(across / 0.3) * 12.9898);
  }
  // A darker rim along every edge, so plates, tiles and steps read apart.
  float rim = 1.0 - smoothstep(0.0, kRimWidth, EdgeDistance());
  if (surface == kDoor) rim = max(rim, 0.6 * (1.0 - smoothstep(0.1, 0.16, EdgeDistance())));
  base *= 1.0 - 0.38 * rim;

  float facing = dot(n, -uSunDirection);
  float diffuse = max(facing, 0.0);
  float lit = 1.0;
  if (uShadows > 0 && diffuse > 0.0) lit = Shadow(1.0 - clamp(facing, 0.0, 1.0));
  vec3 ambient = mix(uGroundLight, uSkyLight, n.y * 0.5 + 0.5);
  vec3 color = base * (ambient + uSunColor * diffuse * lit);
  if (surface == kFigure) {
    // Characters: a soft sheen and a light edge toward the camera lift them off the floor.
    vec3 halfway = normalize(-uSunDirection + toEye);
    color += uSunColor * 0.18 * pow(max(dot(n, halfway), 0.0), 24.0) * lit;
    color += base * 0.35 * pow(1.0 - max(dot(n, toEye), 0.0), 3.0);
  }
  if (uFog == 1) {
    float d = length(vWorld - uCameraPosition) * uFogDensity;
    color = mix(uFogColor, color, clamp(exp(-d * d), 0.0, 1.0));
  }
  fragColor = vec4(color, vColor.a);
}
