#version 330 core

#include <include/gbuffer.glsl>

// A blaster spark added to the lit picture: white-yellow while hot, deep
// orange as it cools; it sinks softly into the geometry in front of it.

flat in float particleGlow;
flat in float particleDepth;
flat in float particleSize;
flat in float particleHeat;
in vec2 particleCoord;

uniform vec2 viewport;
uniform float projCoeffs[5];
uniform sampler2D particle;
uniform sampler2D normal_depth;
uniform sampler2D diffuse_specular;

layout(location = 0) out vec4 fragColor;

void main()
{
    // Outside the sprite's disc (the square's corners) nothing is added.
    vec4 sprite = texture(particle, particleCoord);
    if (max(sprite.r, max(sprite.g, sprite.b)) * sprite.a <= 0.0)
        discard;
    vec2 uv = gl_FragCoord.xy * viewport;
    float windowDepth = decodeDepth(texture(normal_depth, uv));
    float fade = 1.0;
    vec3 surface = vec3(0.0);
    if (!isBackgroundDepth(windowDepth))
    {
        float sceneDepth = viewDepthFromWindowDepth(windowDepth, projCoeffs);
        float gap = (particleDepth - sceneDepth) / max(particleSize, 1.0e-4);
        fade = clamp(gap + 0.5, 0.0, 1.0);
        surface = decodeAlbedo(texture(diffuse_specular, uv)) * clamp(1.0 - abs(gap) * 0.5, 0.0, 1.0);
    }
    vec3 colour = mix(vec3(1.0, 0.38, 0.1), vec3(1.0, 0.9, 0.65), particleHeat) * particleGlow;
    fragColor = vec4((colour * sprite.rgb * sprite.a + surface * colour * 0.1 * sprite.a) * fade, 0.0);
}
