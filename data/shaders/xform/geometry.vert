#version 330 core

// Emitter surfaces in world space, whatever view the emission pass draws with.

layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;

uniform mat4 WorldMatrix;
uniform mat3 WorldNormalMatrix;

out vec3 worldPosition;
out vec3 worldNormal;

void main()
{
    worldPosition = (WorldMatrix * vec4(POSITION, 1.0)).xyz;
    worldNormal = WorldNormalMatrix * NORMAL;
    gl_Position = vec4(worldPosition, 1.0);
}
