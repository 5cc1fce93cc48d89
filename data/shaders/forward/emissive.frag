#version 330 core

#include <include/gbuffer.glsl>

// A self-lit surface, added to the lit picture: "emission" rgb is its colour
// and a its strength, so that values above one reach the glow's bright pass.
// It shows only where it is the nearest surface of the G-buffer ("depth").
// Faces turned to the viewer burn hottest; the level swells once per beat
// ("time" in beats).

in vec3 viewPosition;
in vec3 viewNormal;

uniform vec2 viewport;
uniform sampler2D depth;
uniform vec4 emission;
uniform float time;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec2 uv = gl_FragCoord.xy * viewport;
    if (gl_FragCoord.z > texture(depth, uv).r + 1.0e-5)
        discard;
    vec3 toEye = normalize(-viewPosition);
    float len = length(viewNormal);
    float facing = len > 1.0e-6 ? abs(dot(viewNormal / len, toEye)) : 1.0;
    float core = mix(0.35, 1.0, facing * facing);
    float beat = fract(time);
    float pulse = 0.85 + 0.15 * exp(-beat * 4.0);
    fragColor = vec4(emission.rgb * (emission.a * core * pulse), 0.0);
}
