// Fragment stage of the G-buffer materials: writes one surface in the layout
// of gbuffer.glsl.

#include <include/gbuffer.glsl>

in vec3 viewPosition;
in vec3 viewNormal;

layout(location = 0) out vec4 diffuseSpecular;
layout(location = 1) out vec4 normalDepth;

// The interpolated normal, turned towards the viewer for back faces (drawn
// only where culling is off).
vec3 surfaceNormal()
{
    vec3 n = normalize(viewNormal);
    return gl_FrontFacing ? n : -n;
}

void writeSurface(vec3 albedo, float specular, vec3 normal)
{
    diffuseSpecular = encodeDiffuseSpecular(albedo, specular);
    normalDepth = encodeNormalDepth(normal, gl_FragCoord.z);
}
