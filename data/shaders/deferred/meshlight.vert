#version 330 core

// A glowing part of a mesh, drawn after the lights straight into the lit
// picture: its surface is pushed out along the normals by "NormalOffset" so
// that the glow spills a little over the body it sits on.
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;

uniform mat4 ModelViewMatrix;
uniform mat4 ModelViewProjectionMatrix;
uniform mat3 NormalMatrix;
uniform float NormalOffset;

out vec3 viewPosition;
out vec3 viewNormal;

void main()
{
    vec3 position = POSITION + NORMAL * NormalOffset;
    viewPosition = (ModelViewMatrix * vec4(position, 1.0)).xyz;
    viewNormal = NormalMatrix * NORMAL;
    gl_Position = ModelViewProjectionMatrix * vec4(position, 1.0);
}
