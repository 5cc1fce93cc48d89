#version 330 core

// Decals lying on the ground; drawn over the G-buffer's albedo.
layout(location = 0) in vec3 POSITION;
layout(location = 4) in vec2 TEXCOORD;

uniform mat4 ModelViewProjectionMatrix;

out vec2 texCoord;

void main()
{
    texCoord = TEXCOORD;
    gl_Position = ModelViewProjectionMatrix * vec4(POSITION, 1.0);
}
