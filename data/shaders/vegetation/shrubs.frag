#version 330 core

#include <include/materialfragment.glsl>

in vec2 texCoord;

uniform sampler2D diffuse;

void main()
{
    vec4 texel = texture(diffuse, texCoord);
    if (texel.a < 0.5)
        discard;
    // Leaves catch light from every side: bend the normal towards the viewer.
    vec3 normal = normalize(surfaceNormal() + vec3(0.0, 0.0, 0.6));
    writeSurface(texel.rgb, 0.05, normal);
}
