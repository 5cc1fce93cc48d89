#version 330 core

#include <include/lighting.glsl>

// A linear light: a glowing segment from lightPosition to lightAxis (both in
// view space); lightParams = (length, radius, 0). Each point is lit from the
// nearest point of the segment and the light ends at radius from it.
void main()
{
    Surface surface;
    if (!readSurface(surface))
        discard;
    vec3 segment = lightAxis - lightPosition;
    float lengthSquared = dot(segment, segment);
    float t = lengthSquared > 1.0e-12 ? clamp(dot(surface.position - lightPosition, segment) / lengthSquared, 0.0, 1.0) : 0.0;
    float distance;
    vec3 toLight = directionToLight(lightPosition + t * segment - surface.position, surface.normal, distance);
    fragColor = vec4(shade(surface, toLight, lightColor * rangeFalloff(distance, lightParams.y)), 0.0);
}
