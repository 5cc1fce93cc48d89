#version 330 core

#include <include/feedbackpoint.glsl>

// The particle flow's points as sprites: a small ball of about 0.04 units,
// its colour along its life (bright orange when born, ember red, then ash).
// "pointScale" is half the target's height in pixels.

layout(location = 0) in vec4 POSITION;
layout(location = 1) in vec4 NORMAL;

uniform mat4 ModelViewMatrix;
uniform mat4 ProjectionMatrix;
uniform float pointScale;

flat out float particleLife;

void main()
{
    vec4 viewPosition = ModelViewMatrix * vec4(POSITION.xyz, 1.0);
    // Age over a nominal life of twelve seconds times the particle's own factor.
    particleLife = clamp(POSITION.w / (12.0 * max(NORMAL.w, 0.1)), 0.0, 1.0);
    float speed = length(NORMAL.xyz);
    float radius = 0.016 + 0.01 * clamp(speed * 0.5, 0.0, 1.0);
    gl_Position = ProjectionMatrix * viewPosition;
    float depth = max(-viewPosition.z, 0.05);
    gl_PointSize = clamp(2.0 * radius * ProjectionMatrix[1][1] * pointScale / depth, 1.0, 24.0);
}
