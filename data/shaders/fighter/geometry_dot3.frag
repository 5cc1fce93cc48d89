#version 330 core

#include <include/materialfragment.glsl>

// A fighter's armour: "diffuse", "specular" (red = level) and "bump" as in
// the textured materials, and two masks: "glow" (red) marks the seams and
// vents that heat up to a hot orange with "glowIntensity" (0 to about 5),
// "damage" (red) the patches that scorch black with "damageIntensity" (0 to 1),
// their cracks showing embers.

in vec2 texCoord;

uniform sampler2D diffuse;
uniform sampler2D specular;
uniform sampler2D bump;
uniform sampler2D glow;
uniform sampler2D damage;
uniform float glowIntensity;
uniform float damageIntensity;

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

    float burnt = clamp(texture(damage, texCoord).r * damageIntensity, 0.0, 1.0);
    vec3 scorched = vec3(0.06, 0.05, 0.045);
    albedo = mix(albedo, scorched, burnt);
    level *= 1.0 - burnt;

    float heat = clamp(texture(glow, texCoord).r * glowIntensity * 0.22 + burnt * burnt * 0.35 * damageIntensity,
                       0.0, 1.0);
    albedo = mix(albedo, vec3(1.0, 0.55, 0.16), heat);

    vec3 bumpNormal = texture(bump, texCoord).rgb * 2.0 - 1.0;
    mat3 frame = tangentFrame(normal, viewPosition, texCoord);
    vec3 perturbed = frame * bumpNormal;
    if (dot(perturbed, perturbed) < 1.0e-12)
        perturbed = normal;
    writeSurface(albedo, level, normalize(perturbed));
}
