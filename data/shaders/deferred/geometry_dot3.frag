#version 330 core

#include <include/materialfragment.glsl>

// A textured material: "diffuse" gives the albedo, the red channel of
// "specular" the specular level, and "bump" a tangent-space normal (rgb =
// normal * 0.5 + 0.5, +y along increasing v). The tangent frame comes from
// the screen-space change of position and texture coordinates, so meshes
// need no tangents.

in vec2 texCoord;

uniform sampler2D diffuse;
uniform sampler2D specular;
uniform sampler2D bump;

mat3 tangentFrame(vec3 normal, vec3 position, vec2 uv)
{
    vec3 dpx = dFdx(position);
    vec3 dpy = dFdy(position);
    vec2 duvx = dFdx(uv);
    vec2 duvy = dFdy(uv);
    vec3 dpyPerp = cross(dpy, normal);
    vec3 dpxPerp = cross(normal, dpx);
    vec3 t = dpyPerp * duvx.x + dpxPerp * duvy.x;
    vec3 b = dpyPerp * duvx.y + dpxPerp * duvy.y;
    float scale = max(dot(t, t), dot(b, b));
    if (scale < 1.0e-20)
        return mat3(vec3(0.0), vec3(0.0), normal);
    scale = inversesqrt(scale);
    return mat3(t * scale, b * scale, normal);
}

void main()
{
    vec3 normal = surfaceNormal();
    vec3 albedo = texture(diffuse, texCoord).rgb;
    float level = texture(specular, texCoord).r;
    vec3 bumpNormal = texture(bump, texCoord).rgb * 2.0 - 1.0;
    mat3 frame = tangentFrame(normal, viewPosition, texCoord);
    vec3 perturbed = frame * bumpNormal;
    if (dot(perturbed, perturbed) < 1.0e-12)
        perturbed = normal;
    writeSurface(albedo, level, normalize(perturbed));
}
