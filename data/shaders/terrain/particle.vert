#version 330 core

// Blaster particles: rings of points spiralling along the pipes. POSITION is
// the point on its ring, NORMAL its offset from the path, TANGENT (size,
// path beat, brightness).
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 3) in vec3 TANGENT;

uniform mat4 ModelViewMatrix;
uniform float time;

out vec3 vertexPosition;
out float vertexSize;
out float vertexGlow;

void main()
{
    float age = time - TANGENT.y;
    // Not there before the pipe reaches the particle's beat; a flash as it
    // is reached, then a steady glow that swells outwards and back.
    float glow = age < 0.0 ? 0.0 : TANGENT.z * (0.6 + 3.0 * exp(-age * 1.5));
    vec3 p = POSITION + NORMAL * (0.35 * sin(time * 3.14159 + TANGENT.y * 2.0));
    vertexPosition = (ModelViewMatrix * vec4(p, 1.0)).xyz;
    vertexSize = TANGENT.x * (1.0 + 1.5 * exp(-max(age, 0.0) * 2.0));
    vertexGlow = glow;
}
