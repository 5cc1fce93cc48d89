#version 330 core

// Only the depth is kept; colour writes are off during the pass.
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(0.0);
}
