#version 330 core

// Cube points as captured (see include/feedbackpoint.glsl), on to the geometry stage.

layout(location = 0) in vec4 POSITION;
layout(location = 1) in vec4 NORMAL;

out vec4 cube;
out float cubeShade;

void main()
{
    cube = POSITION;
    cubeShade = NORMAL.w;
    gl_Position = vec4(POSITION.xyz, 1.0);
}
