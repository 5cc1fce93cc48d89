// Fragment stage of the light programs: reads the G-buffer under the pixel
// (see gbuffer.glsl), and shades it for one light. Output is added to the
// light accumulation buffer.

#include <include/gbuffer.glsl>

flat in vec3 lightPosition;
flat in vec3 lightParams;
flat in vec3 lightColor;
flat in vec3 lightAxis;

uniform vec2 viewport;
uniform float projCoeffs[5];
uniform sampler2D diffuse_specular;
uniform sampler2D normal_depth;
uniform sampler2D depth;

layout(location = 0) out vec4 fragColor;

const float SPECULAR_POWER = 32.0;

struct Surface
{
    vec3 position;
    vec3 normal;
    vec3 albedo;
    float specular;
};

// The normal and the material under the pixel at uv.
void readSurfaceMaterial(vec2 uv, inout Surface surface)
{
    surface.normal = decodeNormal(texture(normal_depth, uv));
    vec4 diffuseSpecular = texture(diffuse_specular, uv);
    surface.albedo = decodeAlbedo(diffuseSpecular);
    surface.specular = decodeSpecular(diffuseSpecular);
}

// False for pixels where no geometry was drawn.
bool readSurface(out Surface surface)
{
    vec2 uv = gl_FragCoord.xy * viewport;
    float windowDepth = texture(depth, uv).r;
    surface.position = viewPositionFromDepth(uv, windowDepth, projCoeffs);
    readSurfaceMaterial(uv, surface);
    return !isBackgroundDepth(windowDepth);
}

// For a light that reaches no further than range from centre (view space):
// the view-space position under the pixel, from the depth alone. A pixel with
// no geometry, or out of reach, where the light adds exactly nothing, is
// discarded here, before the rest of the G-buffer is read: the renderer skips
// the rest of the program for blocks of pixels that are all discarded, and
// much of a light's rectangle on screen lies out of its reach.
vec3 surfacePositionInReach(vec3 centre, float range, vec2 uv)
{
    float windowDepth = texture(depth, uv).r;
    vec3 position = viewPositionFromDepth(uv, windowDepth, projCoeffs);
    vec3 offset = position - centre;
    if (isBackgroundDepth(windowDepth) || dot(offset, offset) >= range * range)
        discard;
    return position;
}

// The surface under the pixel for a light that reaches no further than range
// from centre; pixels out of reach are discarded.
Surface readSurfaceInReach(vec3 centre, float range)
{
    vec2 uv = gl_FragCoord.xy * viewport;
    Surface surface;
    surface.position = surfacePositionInReach(centre, range, uv);
    readSurfaceMaterial(uv, surface);
    return surface;
}

// Diffuse and specular light reflected towards the camera from a light in
// direction toLight (unit length) arriving with the given radiance.
vec3 shade(Surface surface, vec3 toLight, vec3 radiance)
{
    float nDotL = max(dot(surface.normal, toLight), 0.0);
    vec3 toEye = normalize(-surface.position);
    vec3 halfway = normalize(toLight + toEye);
    float highlight = surface.specular * pow(max(dot(surface.normal, halfway), 0.0), SPECULAR_POWER);
    return radiance * (surface.albedo + vec3(highlight)) * nDotL;
}

// The unit direction of toLight, and its length in distance; at the light
// itself, where there is no direction, the surface normal.
vec3 directionToLight(vec3 toLight, vec3 normal, out float distance)
{
    distance = length(toLight);
    return distance > 1.0e-6 ? toLight / distance : normal;
}

// 1 at the light, falling smoothly to exactly 0 at range and beyond.
float rangeFalloff(float distance, float range)
{
    float x = clamp(distance / max(range, 1.0e-4), 0.0, 1.0);
    float window = 1.0 - x * x;
    return window * window;
}

// 0 outside the cone, 1 inside the inner cone, smooth in between. The axis
// points the way the light shines and need not be unit length.
float coneFalloff(vec3 fromLight, vec3 axis, float cosCone, float cosInner)
{
    float len = length(axis);
    if (len < 1.0e-6)
        return 0.0;
    float c = dot(fromLight, axis / len);
    float t = clamp((c - cosCone) / max(cosInner - cosCone, 1.0e-4), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
