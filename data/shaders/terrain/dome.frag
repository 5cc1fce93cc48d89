#version 330 core

#include <include/gbuffer.glsl>

// The sky ("diffuse", the cloud picture, scaled by "intensity") shows only
// where the G-buffer saw no geometry: the dome draws without depth test after
// the lights, so "normal_depth" tells it what lies in front.

uniform sampler2D diffuse;
uniform sampler2D normal_depth;
uniform vec2 viewport;
uniform float intensity;

in vec2 texCoord;

out vec4 fragColor;

void main()
{
    vec4 normalDepth = texture(normal_depth, gl_FragCoord.xy * viewport);
    if (!isBackgroundDepth(decodeDepth(normalDepth)))
        discard;
    fragColor = vec4(texture(diffuse, texCoord).rgb * intensity, 1.0);
}
