#version 330 core

#include <include/gbuffer.glsl>

// A small pale point added to the lit picture, only where nothing stands in front.

flat in float particleGlow;
flat in float particleDepth;
flat in float particleSize;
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
    // Lit surfaces drown the faint stars (dust, small and near, stays).
    float lum = dot(decodeAlbedo(texture(diffuse_specular, uv)), vec3(0.3, 0.5, 0.2));
    if (particleSize > 1.0)
        visible *= 1.0 - clamp(lum * 4.0, 0.0, 1.0);
    vec4 sprite = texture(particle, particleCoord);
    fragColor = vec4(vec3(1.0, 0.92, 0.8) * sprite.rgb * sprite.a * particleGlow * visible, 0.0);
}
