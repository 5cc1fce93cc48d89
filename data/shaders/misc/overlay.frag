#version 330 core

// A title card added over the finished frame: black adds nothing, the
// lettering and its glow brighten what lies below, scaled by "fade".
uniform sampler2D overlay;
uniform float fade;

in vec2 texCoord;

out vec4 fragColor;

void main()
{
    vec3 color = texture(overlay, texCoord).rgb * clamp(fade, 0.0, 1.0);
    fragColor = vec4(color, 0.0);
}
