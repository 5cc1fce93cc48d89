#version 330 core

// Points of light: POSITION in the world, TANGENT.x the size. Stars carry
// sizes from 0.9 up and sit far out on the sky; smaller values are dust in
// the air, brightness TANGENT.x, drifting slowly with the time.
layout(location = 0) in vec3 POSITION;
layout(location = 3) in vec3 TANGENT;

uniform mat4 ModelViewMatrix;
uniform float time;

out vec3 vertexPosition;
out float vertexSize;
out float vertexGlow;

void main()
{
    // Each point twinkles at its own pace.
    float seed = dot(POSITION, vec3(12.9898, 78.233, 37.719));
    float twinkle = 0.65 + 0.35 * sin(time * (3.0 + fract(seed) * 5.0) + seed);
    if (TANGENT.x < 0.9)
    {
        vec3 drift = vec3(sin(time * 0.7 + seed), 0.4 * sin(time * 0.9 + seed * 1.7), cos(time * 0.5 + seed * 0.3));
        vertexPosition = (ModelViewMatrix * vec4(POSITION + drift * 2.5, 1.0)).xyz;
        vertexSize = 0.12 + TANGENT.x * 0.25;
        vertexGlow = twinkle * TANGENT.x * 0.8;
        return;
    }
    vertexPosition = (ModelViewMatrix * vec4(POSITION, 1.0)).xyz;
    vertexSize = TANGENT.x * 2.0;
    // Fainter towards the horizon, where the air is thick.
    float height = clamp(POSITION.y / max(length(POSITION), 1.0e-3) * 3.0, 0.0, 1.0);
    vertexGlow = twinkle * height * (TANGENT.x - 0.9) * 2.0;
}
