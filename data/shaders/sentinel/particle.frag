#version 330 core

#include <include/gbuffer.glsl>

// A small point of light added to the lit picture, only where nothing stands
// in front of it; stars are also drowned by lit surfaces.

flat in float particleGlow;
flat in float particleDepth;
flat in float particleSize;
flat in vec3 particleTint;
flat in float particleDrown;
in vec2 particleCoord;

uniform vec2 viewport;
uniform float projCoeffs[5];
uniform sampler2D particle;
uniform sampler2D normal_depth;
uniform sampler2D diffuse_specular;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec2 uv = gl_FragCoord.xy * viewport;
    float windowDepth = decodeDepth(texture(normal_depth, uv));
    float visible = 1.0;
    if (!isBackgroundDepth(windowDepth))
    {
        float sceneDepth = viewDepthFromWindowDepth(windowDepth, projCoeffs);
        visible = clamp((particleDepth - sceneDepth) / max(particleSize, 1.0e-4) + 0.5, 0.0, 1.0);
    }
    float lum = dot(decodeAlbedo(texture(diffuse_specular, uv)), vec3(0.3, 0.5, 0.2));
    visible *= 1.0 - particleDrown * clamp(lum * 4.0, 0.0, 1.0);
    vec4 sprite = texture(particle, particleCoord);
    fragColor = vec4(particleTint * sprite.rgb * sprite.a * particleGlow * visible, 0.0);
}
