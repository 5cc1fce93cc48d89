#version 330 core

#include <include/lighting.glsl>

// A directional light: lightPosition is the direction the light travels, in view space.
void main()
{
    Surface surface;
    if (!readSurface(surface))
        discard;
    vec3 toLight = -normalize(lightPosition);
    fragColor = vec4(shade(surface, toLight, lightColor), 0.0);
}
