#version 330 core

// Clouds built of cubes. Each vertex carries its cube's centre (xyz) and a
// phase (w) in TANGENT: the cubes turn, breathe and bob on their own, and the
// aeroplane ("aeroplane": world xyz and radius w) pushes them aside as it
// passes through.

layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 3) in vec4 TANGENT;
layout(location = 4) in vec2 TEXCOORD;

uniform mat4 ModelViewMatrix;
uniform mat4 ModelViewProjectionMatrix;
uniform mat3 NormalMatrix;
uniform mat4 WorldMatrix;
uniform float time;
uniform vec4 aeroplane;

out vec3 viewPosition;
out vec3 viewNormal;
out vec2 texCoord;

mat3 turnY(float a)
{
    float c = cos(a), s = sin(a);
    return mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);
}

void main()
{
    vec3 centre = TANGENT.xyz;
    float phase = TANGENT.w;
    mat3 turn = turnY(time * 0.05 + phase);
    float size = 0.85 + 0.15 * sin(time * 0.5 + phase);
    vec3 local = turn * ((POSITION - centre) * size);
    vec3 moved = centre + vec3(0.0, sin(time * 0.25 + phase) * 0.6, 0.0);

    // Pushed out of the aeroplane's way, and shrunk close to it.
    vec3 worldCentre = (WorldMatrix * vec4(moved, 1.0)).xyz;
    vec3 away = worldCentre - aeroplane.xyz;
    float d = length(away);
    float reach = clamp(1.0 - d / max(aeroplane.w, 1.0e-3), 0.0, 1.0);
    vec3 push = (d > 1.0e-3 ? away / d : vec3(0.0, 1.0, 0.0)) * reach * reach * 8.0;
    moved += transpose(mat3(WorldMatrix)) * push;
    local *= 1.0 - 0.6 * reach;

    vec3 p = moved + local;
    viewPosition = (ModelViewMatrix * vec4(p, 1.0)).xyz;
    viewNormal = NormalMatrix * (turn * NORMAL);
    texCoord = TEXCOORD;
    gl_Position = ModelViewProjectionMatrix * vec4(p, 1.0);
}
