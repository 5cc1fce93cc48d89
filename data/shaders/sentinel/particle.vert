#version 330 core

// Points of light: POSITION in the world, TANGENT.x the size.
// Sizes of 0.5 and more are stars: they twinkle in place, fade towards the
// horizon and are drowned by lit surfaces in front of the sky. Smaller ones
// are embers drifting in the sentinel's tunnel: each wanders slowly round its
// place, pulses at its own pace and glows amber over the dark stone.
layout(location = 0) in vec3 POSITION;
layout(location = 3) in vec3 TANGENT;

uniform mat4 ModelViewMatrix;
uniform float time;

out vec3 vertexPosition;
out float vertexSize;
out float vertexGlow;
out vec3 vertexTint;
out float vertexDrown;

void main()
{
    float seed = dot(POSITION, vec3(12.9898, 78.233, 37.719));
    if (TANGENT.x >= 0.5)
    {
        vertexPosition = (ModelViewMatrix * vec4(POSITION, 1.0)).xyz;
        vertexSize = TANGENT.x * 2.0;
        // Each point twinkles at its own pace.
        float twinkle = 0.65 + 0.35 * sin(time * (3.0 + fract(seed) * 5.0) + seed);
        // Fainter towards the horizon, where the air is thick.
        float height = clamp(POSITION.y / max(length(POSITION), 1.0e-3) * 3.0, 0.0, 1.0);
        vertexGlow = twinkle * height * (TANGENT.x - 0.9) * 2.0;
        vertexTint = vec3(1.0, 0.92, 0.8);
        vertexDrown = 1.0;
        return;
    }
    float f = fract(seed);
    vec3 drift = vec3(sin(time * (0.11 + 0.05 * f) + seed) * 0.7,
                      sin(time * (0.17 + 0.07 * f) + seed * 1.3) * 0.5 + sin(time * 0.05 + seed * 2.1) * 0.3,
                      cos(time * (0.13 + 0.04 * f) + seed * 0.7) * 0.7);
    vertexPosition = (ModelViewMatrix * vec4(POSITION + drift, 1.0)).xyz;
    vertexSize = TANGENT.x * 0.8;
    float pulse = 0.55 + 0.45 * sin(time * (1.5 + f * 3.0) + seed * 3.0);
    // Out of focus right in front of the camera: let those fade.
    float near = smoothstep(0.8, 3.0, -vertexPosition.z);
    vertexGlow = pulse * near * (TANGENT.x - 0.03) * 70.0;
    vertexTint = mix(vec3(1.0, 0.42, 0.12), vec3(1.0, 0.7, 0.3), fract(seed * 7.0));
    vertexDrown = 0.0;
}
