// The G-buffer layout. Every program that writes the G-buffer (the material
// programs) and every program that reads it (lights, post-processing, forward
// effects) goes through these definitions.
//
// "diffuse_specular" - colour attachment 0, RGBA 8 bit:
//     rgb = diffuse albedo, a = specular level (0 matte .. 1 fully glossy).
//     Cleared to (0, 0, 0, 0): the background reflects nothing. Decals drawn
//     after the materials multiply rgb and leave a alone.
// "normal_depth" - colour attachment 1, RGBA float:
//     xyz = unit surface normal in view space (a surface facing the viewer has z > 0),
//     w   = window depth of the surface (gl_FragCoord.z: 0 at the near plane, 1 at the far plane).
//     Cleared to (0, 0, 1, 1): the background faces the camera at the far plane.
// "backbuffer_depth" - depth attachment: the same window depth at full precision.
//     Lights take positions from it (their sampler "depth").
//
// View-space positions are rebuilt from a window depth with "projCoeffs", the
// elements (0,0), (1,1), (2,3), (3,2), (3,3) of the inverse projection matrix:
//     ndc      = (uv * 2 - 1, depth * 2 - 1)
//     position = (ndc.x * c[0], ndc.y * c[1], c[2]) / (ndc.z * c[3] + c[4])
// uv is the pixel's place on the screen in [0, 1] (gl_FragCoord.xy * "viewport").

vec4 encodeDiffuseSpecular(vec3 albedo, float specular)
{
    return vec4(clamp(albedo, 0.0, 1.0), clamp(specular, 0.0, 1.0));
}

vec4 encodeNormalDepth(vec3 viewNormal, float windowDepth)
{
    float len = length(viewNormal);
    vec3 n = len > 1.0e-6 ? viewNormal / len : vec3(0.0, 0.0, 1.0);
    return vec4(n, windowDepth);
}

vec3 decodeAlbedo(vec4 diffuseSpecular)
{
    return diffuseSpecular.rgb;
}

float decodeSpecular(vec4 diffuseSpecular)
{
    return diffuseSpecular.a;
}

vec3 decodeNormal(vec4 normalDepth)
{
    float len = length(normalDepth.xyz);
    return len > 1.0e-6 ? normalDepth.xyz / len : vec3(0.0, 0.0, 1.0);
}

float decodeDepth(vec4 normalDepth)
{
    return normalDepth.w;
}

// True for the far plane, where no geometry was drawn.
bool isBackgroundDepth(float windowDepth)
{
    return windowDepth >= 1.0;
}

vec3 viewPositionFromDepth(vec2 uv, float windowDepth, float coeffs[5])
{
    vec3 ndc = vec3(uv, windowDepth) * 2.0 - 1.0;
    float w = ndc.z * coeffs[3] + coeffs[4];
    return vec3(ndc.x * coeffs[0], ndc.y * coeffs[1], coeffs[2]) / w;
}

// The view-space z (negative in front of the camera) of a window depth.
float viewDepthFromWindowDepth(float windowDepth, float coeffs[5])
{
    float w = (windowDepth * 2.0 - 1.0) * coeffs[3] + coeffs[4];
    return coeffs[2] / w;
}
