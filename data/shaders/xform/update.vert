#version 330 core

#include <include/feedbackpoint.glsl>

// One step of a particle: a constant force, a pull towards six spheres
// (centre xyz, radius squared in w; w = 0 switches a sphere off) that keeps
// particles out of them, and a floor at y = 0 that takes "floorDamping" of
// the speed on each bounce. A little air drag lets the flow settle.

layout(location = 0) in vec4 POSITION;
layout(location = 1) in vec4 NORMAL;

uniform float floorDamping;
uniform float attractForce;
uniform vec3 force;
uniform vec4 spheres[6];
uniform float deltaTime;
uniform float decayTime;

out vec4 stepPosition;
out vec4 stepVelocity;

void main()
{
    float dt = clamp(deltaTime, 0.0, 0.1);
    vec3 p = POSITION.xyz;
    vec3 v = NORMAL.xyz + force * dt;
    for (int i = 0; i < 6; ++i)
    {
        if (spheres[i].w <= 0.0)
            continue;
        vec3 toCentre = spheres[i].xyz - p;
        float d2 = max(dot(toCentre, toCentre), 1.0e-4);
        v += toCentre * inversesqrt(d2) * (attractForce * dt / max(d2, spheres[i].w));
    }
    // Air drag: a flow that is left alone comes to rest.
    v *= 1.0 - min(dt * 0.6, 1.0);
    p += v * dt;
    for (int i = 0; i < 6; ++i)
    {
        if (spheres[i].w <= 0.0)
            continue;
        vec3 fromCentre = p - spheres[i].xyz;
        float d2 = dot(fromCentre, fromCentre);
        if (d2 < spheres[i].w && d2 > 1.0e-8)
        {
            vec3 n = fromCentre * inversesqrt(d2);
            p = spheres[i].xyz + n * sqrt(spheres[i].w);
            v -= n * min(dot(v, n), 0.0);
        }
    }
    if (p.y < 0.0)
    {
        p.y = 0.0;
        v = vec3(v.x * (1.0 - floorDamping * 0.5), -v.y * floorDamping, v.z * (1.0 - floorDamping * 0.5));
    }
    stepPosition = vec4(p, POSITION.w + dt);
    stepVelocity = vec4(v, NORMAL.w);
}
