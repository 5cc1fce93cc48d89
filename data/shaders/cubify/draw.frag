#version 330 core

#include <include/materialfragment.glsl>

// The cubes' material: "diffuse" and "specular" over each face, varied a
// little per cube.

in vec2 texCoord;
in float shade;

uniform sampler2D diffuse;
uniform sampler2D specular;

void main()
{
    vec3 albedo = texture(diffuse, texCoord).rgb;
    float level = texture(specular, texCoord).r;
    writeSurface(albedo * (0.8 + 0.4 * shade), level, surfaceNormal());
}
