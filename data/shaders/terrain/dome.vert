#version 330 core

// The sky dome around the camera: only the view's rotation turns it, so it
// never comes nearer; it lies on the far plane.

layout(location = 0) in vec3 POSITION;
layout(location = 4) in vec2 TEXCOORD;

uniform mat4 ModelViewMatrix;
uniform mat4 ProjectionMatrix;

out vec2 texCoord;

void main()
{
    vec3 direction = mat3(ModelViewMatrix) * POSITION;
    vec4 clip = ProjectionMatrix * vec4(direction, 1.0);
    gl_Position = vec4(clip.xy, clip.w * 0.99999, clip.w);
    texCoord = TEXCOORD;
}
