#version 330 core

// Radial blur: every pixel gathers the picture along the ray towards "Origin",
// so light streams outwards from it. "RadialBlurParams" x is where the gathered
// stretch starts and y how far it reaches, both as fractions of the way to the
// origin; each draw covers a quarter of that reach, so the draws of the passes
// build longer rays. Nearer samples weigh more. The first draw of a frame
// bright-passes the picture with "color".

#include <include/brightpass.glsl>

uniform sampler2D tex;
uniform vec2 TexelSize;
uniform vec2 Origin;
uniform vec2 RadialBlurParams;
uniform vec4 color;

in vec2 uv;
out vec4 fragColor;

const int SAMPLES = 16;
const float DECAY = 0.94;

void main()
{
    vec2 toOrigin = Origin - uv;
    // Never reach past the origin.
    float start = clamp(RadialBlurParams.x, 0.0, 1.0);
    float reach = clamp(RadialBlurParams.y * 0.25, 0.0, 1.0 - start);
    vec3 sum = vec3(0.0);
    float total = 0.0;
    float weight = 1.0;
    for (int i = 0; i < SAMPLES; ++i)
    {
        float t = start + reach * float(i) / float(SAMPLES - 1);
        vec2 at = uv + toOrigin * t;
        sum += brightPass(texture(tex, at).rgb, color) * weight;
        total += weight;
        weight *= DECAY;
    }
    fragColor = vec4(sum / total, 1.0);
}
