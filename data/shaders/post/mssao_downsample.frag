#version 330 core

// One level down: of four finer samples under the pixel, the one of median
// depth stands for it (the nearer of the middle two), with its normal. When
// the level halves its source they are the four texels under the pixel; when
// it takes a quarter of it, the middle four of the sixteen.

in vec2 uv;

uniform vec2 TexelSize; // a texel of the source
uniform vec2 offsets[4];
// 1 for the first level: the depth comes from the depth buffer, whose
// precision the G-buffer's normal-depth may not keep.
uniform float fullDepth;
uniform sampler2D normal_depth;
uniform sampler2D depth_buffer;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 s[4];
    for (int k = 0; k < 4; ++k)
    {
        vec2 coord = uv + offsets[k] * TexelSize * 0.5;
        s[k] = textureLod(normal_depth, coord, 0.0);
        if (fullDepth > 0.5)
            s[k].w = textureLod(depth_buffer, coord, 0.0).r;
    }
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
