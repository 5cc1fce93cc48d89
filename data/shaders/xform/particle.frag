#version 330 core

#include <include/gbuffer.glsl>

// A particle in the G-buffer: a tiny sphere ("bump" holds its normals over
// the sprite, "specular" its gloss), coloured by its age from the ramp in
// "diffuse".

flat in float particleLife;

uniform sampler2D diffuse;
uniform sampler2D specular;
uniform sampler2D bump;

layout(location = 0) out vec4 diffuseSpecular;
layout(location = 1) out vec4 normalDepth;

void main()
{
    vec2 coord = vec2(gl_PointCoord.x, 1.0 - gl_PointCoord.y);
    vec2 d = coord * 2.0 - 1.0;
    if (dot(d, d) > 1.0)
        discard;
    vec3 n = texture(bump, coord).rgb * 2.0 - 1.0;
    if (n.z <= 0.0)
        n = vec3(d, sqrt(max(0.0, 1.0 - dot(d, d))));
    vec3 albedo = texture(diffuse, vec2(particleLife, 0.5)).rgb;
    float level = texture(specular, coord).r;
    diffuseSpecular = encodeDiffuseSpecular(albedo, level);
    normalDepth = encodeNormalDepth(n, gl_FragCoord.z);
}
