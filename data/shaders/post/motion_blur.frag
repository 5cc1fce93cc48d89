#version 330 core

// Camera motion blur: the pixel's depth takes it back to the scene with
// "CurrentMatrix" (the inverse of this frame's projection x view), and
// "PreviousMatrix" (last frame's projection x view) shows where it was on the
// screen a frame ago. The picture is averaged along that way, centred on the
// pixel and no longer than MAX_TEXELS. A camera that did not move gives a zero
// way, and the pixel keeps its colour.

uniform sampler2D color_buffer;
uniform sampler2D depth_buffer;
uniform vec2 TexelSize;
uniform mat4 PreviousMatrix;
uniform mat4 CurrentMatrix;

in vec2 uv;
out vec4 fragColor;

const int SAMPLES = 12;
const float MAX_TEXELS = 32.0;

void main()
{
    float depth = texture(depth_buffer, uv).r;
    vec4 world = CurrentMatrix * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec2 velocity = vec2(0.0);
    if (abs(world.w) > 1.0e-8)
    {
        vec4 previous = PreviousMatrix * vec4(world.xyz / world.w, 1.0);
        if (previous.w > 1.0e-8)
            velocity = uv - (previous.xy / previous.w * 0.5 + 0.5);
    }
    // At most MAX_TEXELS long, measured in texels.
    vec2 inTexels = velocity / max(TexelSize, vec2(1.0e-8));
    float span = length(inTexels);
    if (span > MAX_TEXELS)
        velocity *= MAX_TEXELS / span;
    if (span < 0.5)
    {
        fragColor = texture(color_buffer, uv);
        return;
    }
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLES; ++i)
    {
        float t = float(i) / float(SAMPLES - 1) - 0.5;
        sum += texture(color_buffer, uv + velocity * t);
    }
    fragColor = sum / float(SAMPLES);
}
