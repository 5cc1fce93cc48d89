#version 330 core

#include <include/materialfragment.glsl>

// The cubes' material: "diffuse" and "specular" over each face, varied a
// little per cube, and "bump" a tangent-space normal (rgb = normal * 0.5 +
// 0.5, +y along increasing t) in the face's frame from the geometry stage.

in vec3 viewTangent;
in vec3 viewBitangent;
in vec2 texCoord;
in float shade;

uniform sampler2D diffuse;
uniform sampler2D specular;
uniform sampler2D bump;

void main()
{
    vec3 albedo = texture(diffuse, texCoord).rgb;
    float level = texture(specular, texCoord).r;
    vec3 bumpNormal = texture(bump, texCoord).rgb * 2.0 - 1.0;
    vec3 normal = surfaceNormal();
    vec3 perturbed = mat3(normalize(viewTangent), normalize(viewBitangent), normal) * bumpNormal;
    if (dot(perturbed, perturbed) < 1.0e-12)
        perturbed = normal;
    writeSurface(albedo * (0.8 + 0.4 * shade), level, normalize(perturbed));
}
