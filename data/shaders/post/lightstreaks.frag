#version 330 core

// One direction of the light streaks: seven taps along "Direction", both ways
// from the pixel, weighted by "Weights" (centre, then one, two and three steps
// out). Pass "B" steps 4^(B-1) texels, so every pass draws the streaks four
// times longer. The two directions of a pass are added together, each at half
// weight, so a pass keeps the light it is given; the first draw of a frame
// bright-passes the picture with "color".

#include <include/brightpass.glsl>

uniform sampler2D tex;
uniform vec2 TexelSize;
uniform vec2 Direction;
uniform vec4 Weights;
uniform float B;
uniform vec4 color;

in vec2 uv;
out vec4 fragColor;

vec3 source(vec2 at)
{
    return brightPass(texture(tex, at).rgb, color);
}

void main()
{
    vec2 stride = Direction * TexelSize * pow(4.0, max(B - 1.0, 0.0));
    vec3 sum = source(uv) * Weights[0];
    for (int i = 1; i < 4; ++i)
        sum += (source(uv + stride * float(i)) + source(uv - stride * float(i))) * Weights[i];
    fragColor = vec4(sum * 0.5, 1.0);
}
