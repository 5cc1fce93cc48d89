#version 330 core

// One level down: of the four finer samples under the pixel, the one of
// median depth stands for it (the nearer of the middle two), with its normal.

in vec2 uv;

uniform vec2 TexelSize; // half a texel of this level
uniform vec2 offsets[4];
uniform sampler2D normal_depth;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 s[4];
    for (int k = 0; k < 4; ++k)
        s[k] = textureLod(normal_depth, uv + offsets[k] * TexelSize * 0.5, 0.0);
    // Sort by depth (w), four elements.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3 - i; ++j)
            if (s[j].w > s[j + 1].w)
            {
                vec4 t = s[j];
                s[j] = s[j + 1];
                s[j + 1] = t;
            }
    fragColor = s[1];
}
