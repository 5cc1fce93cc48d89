#version 330 core

#include <include/gbuffer.glsl>

// The sprite's picture ("particle") in the light's colour, added to the light
// accumulation buffer. It fades out where it sinks into the scene's geometry,
// which it finds through the depth buffer.

flat in vec3 particleColor;
flat in float particleDepth;
flat in float particleSize;
in vec2 particleCoord;

uniform vec2 viewport;
uniform float projCoeffs[5];
uniform sampler2D particle;
uniform sampler2D depth;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec2 uv = gl_FragCoord.xy * viewport;
    float windowDepth = texture(depth, uv).r;
    float fade = 1.0;
    if (!isBackgroundDepth(windowDepth))
    {
        float sceneDepth = viewDepthFromWindowDepth(windowDepth, projCoeffs);
        fade = clamp((particleDepth - sceneDepth) / max(particleSize, 1.0e-4) + 0.5, 0.0, 1.0);
    }
    vec4 sprite = texture(particle, particleCoord);
    fragColor = vec4(particleColor * sprite.rgb * sprite.a * fade, 0.0);
}
