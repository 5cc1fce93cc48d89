#version 330 core

// One direction of the glow: a wide separable Gaussian (sigma three steps) of
// the bright pass of the source. The first draw of a frame bright-passes the
// picture with "color"; the later draws get (0, 0, 0, 1) and only blur.

#include <include/brightpass.glsl>

uniform sampler2D tex;
uniform vec2 TexelSize;
uniform vec4 color;

in vec2 uv;
out vec4 fragColor;

// exp(-i * i / 18) for i = 0..6, normalised over the thirteen taps.
const float weights[7] = float[](0.1370228, 0.1296180, 0.1097193, 0.0831085, 0.0563318, 0.0341669, 0.0185440);

vec3 source(vec2 at)
{
    return brightPass(texture(tex, at).rgb, color);
}

void main()
{
    vec3 sum = source(uv) * weights[0];
    for (int i = 1; i < 7; ++i)
    {
        vec2 offset = TexelSize * float(i);
        sum += (source(uv + offset) + source(uv - offset)) * weights[i];
    }
    fragColor = vec4(sum, 1.0);
}
