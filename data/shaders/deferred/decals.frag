#version 330 core

// A decal over the G-buffer's albedo: the output multiplies it, white leaves
// it alone, the picture's alpha says how strongly the decal's colour applies.

in vec2 texCoord;

uniform sampler2D decal;

layout(location = 0) out vec4 diffuseSpecular;

void main()
{
    vec4 texel = texture(decal, texCoord);
    diffuseSpecular = vec4(mix(vec3(1.0), texel.rgb, texel.a), 1.0);
}
