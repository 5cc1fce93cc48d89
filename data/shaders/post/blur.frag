#version 330 core

// One direction of a separable Gaussian blur (sigma two steps): "TexelSize"
// is the step, zero across the direction. Two draws (across, then down) make
// the depth-of-field copy of the picture.

uniform sampler2D tex;
uniform vec2 TexelSize;

in vec2 uv;
out vec4 fragColor;

// exp(-i * i / 8) for i = 0..4, normalised over the nine taps.
const float weights[5] = float[](0.2041637, 0.1801738, 0.1238315, 0.0662822, 0.0276306);

void main()
{
    vec4 sum = texture(tex, uv) * weights[0];
    for (int i = 1; i < 5; ++i)
    {
        vec2 offset = TexelSize * float(i);
        sum += (texture(tex, uv + offset) + texture(tex, uv - offset)) * weights[i];
    }
    fragColor = sum;
}
