#version 330 core

// Points of light (stars, dust): POSITION in the world, TANGENT.x the size.
layout(location = 0) in vec3 POSITION;
layout(location = 3) in vec3 TANGENT;

uniform mat4 ModelViewMatrix;
uniform float time;

out vec3 vertexPosition;
out float vertexSize;
out float vertexGlow;

void main()
{
    vertexPosition = (ModelViewMatrix * vec4(POSITION, 1.0)).xyz;
    vertexSize = TANGENT.x * 2.0;
    // Each point twinkles at its own pace.
    float seed = dot(POSITION, vec3(12.9898, 78.233, 37.719));
    float twinkle = 0.65 + 0.35 * sin(time * (3.0 + fract(seed) * 5.0) + seed);
    // Fainter towards the horizon, where the air is thick.
    float height = clamp(POSITION.y / max(length(POSITION), 1.0e-3) * 3.0, 0.0, 1.0);
    vertexGlow = twinkle * height * (TANGENT.x - 0.9) * 2.0;
}
