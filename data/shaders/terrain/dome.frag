#version 330 core

#include <include/gbuffer.glsl>

// The sky where no geometry was drawn, at "intensity".

in vec2 texCoord;

uniform sampler2D diffuse;
uniform sampler2D normal_depth;
uniform vec2 viewport;
uniform float intensity;
uniform float projCoeffs[5];

layout(location = 0) out vec4 fragColor;

void main()
{
    vec2 uv = gl_FragCoord.xy * viewport;
    float windowDepth = decodeDepth(texture(normal_depth, uv));
    if (!isBackgroundDepth(windowDepth))
        discard;
    // A little haze towards the horizon, where the view ray runs long.
    float far = -viewDepthFromWindowDepth(0.999, projCoeffs);
    float haze = clamp(1.0 - texCoord.y * 3.0, 0.0, 1.0) * clamp(far / 512.0, 0.0, 1.0) * 0.15;
    vec3 sky = texture(diffuse, texCoord).rgb * intensity + vec3(0.5, 0.25, 0.1) * haze;
    fragColor = vec4(sky, 0.0);
}
