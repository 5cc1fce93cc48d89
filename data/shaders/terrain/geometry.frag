#version 330 core

#include <include/materialfragment.glsl>

// The desert ground: four layers blended by height and slope, a fine detail
// layer that fades with distance, and the paved road laid on top by its
// opacity map.
//
// Every texture read here is paid for at every pixel of the ground (the
// software renderer runs both sides of a branch), so the program reads only
// what shows: the dust layer's normal map is flat and is read at one texel,
// the crests' height is broken up by a few sines instead of a texture, and
// the road's opacity, which is smooth and seen mostly close up, is read from
// its full-size level.
//
// Layer parameters (vec4): x, y the height range, z the least slope
// (1 - normal.y) where the layer starts, w its weight.
// mapStrength: x albedo scale, y normal-map strength, z detail strength,
// w road strength. texCoordScale: world units to layer texture coordinates.
// detailParams: x how fast the detail fades per unit of distance, y its
// texture scale relative to the layers'. roadParams: x road tiling relative to
// the layers', y road opacity scale.

in vec3 worldPosition;
in vec3 worldNormal;
in vec2 groundCoord;

uniform mat3 NormalMatrix;

uniform vec4 grassParams;
uniform vec4 dirtParams;
uniform vec4 rockParams;
uniform vec4 snowParams;
uniform vec4 mapStrength;
uniform vec3 texCoordScale;
uniform vec2 detailParams;
uniform vec2 roadParams;

uniform sampler2D dirt;
uniform sampler2D dirt_bump;
uniform sampler2D grass;
uniform sampler2D grass_bump;
uniform sampler2D rock;
uniform sampler2D rock_bump;
uniform sampler2D snow;
uniform sampler2D snow_bump;
uniform sampler2D detail;
uniform sampler2D detail_bump;
uniform sampler2D road;
uniform sampler2D road_bump;
uniform sampler2D road_opacity;

float layerWeight(vec4 params, float height, float slope)
{
    float inRange = smoothstep(params.x - 4.0, params.x, height) * (1.0 - smoothstep(params.y, params.y + 4.0, height));
    return inRange * smoothstep(params.z, params.z + 0.08, slope + 0.001) * params.w;
}

vec3 unpackNormal(vec4 texel)
{
    return texel.xyz * 2.0 - 1.0;
}

// Rolling unevenness in -1..1 with features a few units across.
float crestNoise(vec2 p)
{
    return sin(p.x * 1.7 + sin(p.y * 1.3)) * sin(p.y * 1.9 + sin(p.x * 1.1));
}

void main()
{
    vec3 n = normalize(worldNormal);
    float slope = 1.0 - n.y;
    // Dust gathers on the dune crests: break the height up a little.
    float height = worldPosition.y + crestNoise(worldPosition.xz * texCoordScale.xz * 16.0) * 0.5;

    vec2 uv = worldPosition.xz * texCoordScale.xz;
    float wGrass = layerWeight(grassParams, height, slope);
    float wDirt = layerWeight(dirtParams, height, slope);
    float wRock = layerWeight(rockParams, height, slope) * 1.5;
    float wSnow = layerWeight(snowParams, height + worldPosition.y * texCoordScale.y * 8.0, slope);
    float total = max(wGrass + wDirt + wRock + wSnow, 1.0e-4);

    vec3 albedo = (texture(grass, uv).rgb * wGrass + texture(dirt, uv * 0.5).rgb * wDirt +
                   texture(rock, uv * 0.7).rgb * wRock + texture(snow, uv).rgb * wSnow) / total;
    vec3 bump = (unpackNormal(texture(grass_bump, uv)) * wGrass + unpackNormal(texture(dirt_bump, uv * 0.5)) * wDirt +
                 unpackNormal(texture(rock_bump, uv * 0.7)) * wRock + unpackNormal(texelFetch(snow_bump, ivec2(0), 0)) * wSnow) / total;

    // Fine detail near the viewer.
    float distance = length(viewPosition);
    float detailFade = clamp(1.0 - distance * detailParams.x, 0.0, 1.0) * mapStrength.z;
    vec2 detailUV = uv * 16.0 * detailParams.y;
    albedo *= mix(vec3(1.0), texture(detail, detailUV).rgb * 2.0, detailFade);
    bump += unpackNormal(texture(detail_bump, detailUV)) * vec3(detailFade, detailFade, 0.0);

    // The road.
    float roadAmount = clamp(textureLod(road_opacity, groundCoord, 0.0).r * roadParams.y, 0.0, 1.0) * mapStrength.w;
    vec2 roadUV = uv * roadParams.x;
    albedo = mix(albedo, texture(road, roadUV).rgb, roadAmount);
    bump = mix(bump, unpackNormal(texture(road_bump, roadUV)), roadAmount);

    // World tangent frame: u along +x, v along +z.
    vec3 t = normalize(vec3(1.0, 0.0, 0.0) - n * n.x);
    vec3 b = normalize(cross(t, n));
    vec3 perturbed = normalize(n + (t * bump.x + b * bump.y) * mapStrength.y);
    vec3 viewN = normalize(NormalMatrix * perturbed);
    float specular = 0.08 + 0.25 * roadAmount;
    writeSurface(albedo * mapStrength.x, specular, gl_FrontFacing ? viewN : -viewN);
}
