#version 330 core

#include <include/lighting.glsl>

// A directional light: lightPosition is the direction towards the light, in
// view space (the third row of the light's world matrix, carried into view space).
void main()
{
    Surface surface;
    if (!readSurface(surface))
        discard;
    vec3 toLight = normalize(lightPosition);
    fragColor = vec4(shade(surface, toLight, lightColor), 0.0);
}
