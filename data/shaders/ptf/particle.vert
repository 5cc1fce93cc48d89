#version 330 core

// Blaster sparks strung along a blaster path. POSITION is the spark's point
// near the path, NORMAL its scatter direction (a few units long at most),
// TANGENT (size, launch beat, fade rate in 1/beats).
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 3) in vec3 TANGENT;

uniform mat4 ModelViewMatrix;
uniform float time;

out vec3 vertexPosition;
out float vertexSize;
out float vertexGlow;
out float vertexHeat;

void main()
{
    float age = time - TANGENT.y;
    // Dark until the beam's head passes, a white-hot flash, then an ember that
    // drifts out from the beam, sinks and cools.
    float life = age * TANGENT.z;
    float glow = (age < 0.0 || life > 1.0) ? 0.0 : (0.45 + 1.6 * exp(-age * 4.0)) * (1.0 - life);
    float drift = max(age, 0.0);
    vec3 p = POSITION + NORMAL * (0.9 * drift / (1.0 + 0.3 * drift)) + vec3(0.0, -0.04 * drift * drift, 0.0);
    vertexPosition = (ModelViewMatrix * vec4(p, 1.0)).xyz;
    vertexSize = TANGENT.x * (2.5 + 2.0 * exp(-drift * 2.0));
    vertexGlow = glow;
    vertexHeat = exp(-drift * 1.5);
}
