#version 330 core

// The cracks in the ground, faded in by "alpha". The output multiplies the
// albedo already in the G-buffer: white leaves it alone.

in vec2 texCoord;

uniform sampler2D decal;
uniform float alpha;

layout(location = 0) out vec4 diffuseSpecular;

void main()
{
    vec4 texel = texture(decal, texCoord);
    diffuseSpecular = vec4(mix(vec3(1.0), texel.rgb, clamp(texel.a * alpha, 0.0, 1.0)), 1.0);
}
