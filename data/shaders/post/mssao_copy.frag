#version 330 core

// Keeps this frame's result and G-buffer normals and depth for the next frame.

in vec2 uv;

uniform sampler2D prev_ssao;
uniform sampler2D prev_normal_depth;

layout(location = 0) out vec4 ssaoHistory;
layout(location = 1) out vec4 normalDepthHistory;

void main()
{
    ssaoHistory = textureLod(prev_ssao, uv, 0.0);
    normalDepthHistory = textureLod(prev_normal_depth, uv, 0.0);
}
