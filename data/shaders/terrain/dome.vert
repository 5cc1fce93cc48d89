#version 330 core

// The sky dome: a unit hemisphere around the viewer, turned with the camera
// but never moved, drawn at the far plane.
layout(location = 0) in vec3 POSITION;
layout(location = 4) in vec2 TEXCOORD;

uniform mat4 ModelViewMatrix;
uniform mat4 ProjectionMatrix;

out vec2 texCoord;

void main()
{
    vec3 direction = mat3(ModelViewMatrix) * POSITION;
    vec4 clip = ProjectionMatrix * vec4(direction * 100.0, 1.0);
    gl_Position = clip.xyww;
    texCoord = TEXCOORD;
}
