// A projective light: a spot light (lightParams = cosine of the cone angle,
// cosine of the inner angle, range; lightAxis = the direction it shines) that
// projects the picture "proj_tex". "TextureMatrix" carries view-space
// positions to the picture's coordinates before the division by w.
//
// The matrix projects along the light's -z, while the light shines along its
// +z axis: there w is negative, the division still lands the point on the
// picture, and flipping v keeps the picture upright (up = the light's +y).

#include <include/spotlight.glsl>

uniform sampler2D proj_tex;
uniform mat4 TextureMatrix;

vec3 projectedColor(vec3 viewPosition)
{
    vec4 coords = TextureMatrix * vec4(viewPosition, 1.0);
    if (abs(coords.w) < 1.0e-6)
        return vec3(0.0);
    vec2 uv = coords.xy / coords.w;
    if (coords.w < 0.0)
        uv.y = 1.0 - uv.y;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))))
        return vec3(0.0);
    return textureLod(proj_tex, uv, 0.0).rgb;
}

// A spot light tinted by the picture.
vec3 projectiveLight(Surface surface)
{
    return spotLight(surface) * projectedColor(surface.position);
}
