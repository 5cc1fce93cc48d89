// Shadow lookup for the light programs of shadow-casting lights. "ShadowMatrix"
// carries a view-space position to shadow-map coordinates and depth in [0, 1];
// "shadowmap" is the light's depth texture, read as a plain value (no compare
// mode). The map holds the back faces of the casters (front faces are culled
// when it is drawn), so lit front faces stay clear of their own shadow.

uniform sampler2D shadowmap;
uniform mat4 ShadowMatrix;

const float SHADOW_BIAS = 5.0e-5;

// 1 where the light reaches the point, 0 in full shadow; a 3x3 filter softens
// the edge. Points outside the map are lit.
float shadowFactor(vec3 viewPosition)
{
    vec4 s = ShadowMatrix * vec4(viewPosition, 1.0);
    if (s.w <= 0.0)
        return 1.0;
    vec3 coords = s.xyz / s.w;
    if (coords.z >= 1.0 || any(lessThan(coords.xy, vec2(0.0))) || any(greaterThan(coords.xy, vec2(1.0))))
        return 1.0;
    vec2 texel = 1.0 / vec2(textureSize(shadowmap, 0));
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
        {
            float occluder = texture(shadowmap, coords.xy + vec2(x, y) * texel).r;
            lit += coords.z - SHADOW_BIAS <= occluder ? 1.0 : 0.0;
        }
    return lit / 9.0;
}
