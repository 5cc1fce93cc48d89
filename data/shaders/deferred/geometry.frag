#version 330 core

#include <include/materialfragment.glsl>

// An untextured material: "material" = (albedo red, green, blue, specular level).
uniform vec4 material = vec4(0.8, 0.8, 0.8, 0.2);

void main()
{
    writeSurface(material.rgb, material.a, surfaceNormal());
}
