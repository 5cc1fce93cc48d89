#version 330 core

#include <include/gbuffer.glsl>

// The glow of a mesh light, added to the light accumulation buffer:
// - its own surface shines where nothing stands in front of it, strongest
//   where it faces the camera;
// - the surface seen through it (the G-buffer under the pixel) is lit by it,
//   fading with the distance between the two.
// "lightcolor" gives the colour, "flicker" the light's brightness this frame,
// "Params" = (glow, light thrown on the surfaces behind, fall-off of that
// light with squared distance, how sharply the glow fades towards the
// silhouette).

in vec3 viewPosition;
in vec3 viewNormal;

uniform vec2 viewport;
uniform float projCoeffs[5];
uniform vec4 Params;
uniform float flicker;
uniform sampler2D lightcolor;
uniform sampler2D diffuse_specular;
uniform sampler2D normal_depth;

layout(location = 0) out vec4 fragColor;

void main()
{
    vec2 uv = gl_FragCoord.xy * viewport;
    vec4 normalDepth = texture(normal_depth, uv);
    float windowDepth = decodeDepth(normalDepth);
    // The texture's colour deepened: it is light, summed in linear space,
    // and must still read as that colour once the picture is gamma corrected.
    vec3 tint = max(texture(lightcolor, vec2(0.5)).rgb, vec3(1.0e-4));
    vec3 colour = pow(tint, vec3(2.0)) * max(flicker, 0.0);

    vec3 toEye = normalize(-viewPosition);
    vec3 normal = normalize(viewNormal);
    float facing = clamp(abs(dot(normal, toEye)), 0.0, 1.0);
    // Hot where it faces the camera, a deeper shade of its colour towards
    // the silhouette.
    vec3 glowColour = pow(tint, vec3(1.6 + 2.5 * (1.0 - facing))) * max(flicker, 0.0);
    float glow = Params.x * pow(facing, max(Params.w, 0.01));

    vec3 thrown = vec3(0.0);
    if (!isBackgroundDepth(windowDepth))
    {
        vec3 surface = viewPositionFromDepth(uv, windowDepth, projCoeffs);
        // Hidden behind the scene (a little slack: the glow sits on its body).
        if (viewPosition.z < surface.z - 0.05)
            glow = 0.0;
        vec3 toLight = viewPosition - surface;
        float distance2 = dot(toLight, toLight);
        vec3 direction = distance2 > 1.0e-8 ? toLight * inversesqrt(distance2) : decodeNormal(normalDepth);
        float reach = max(dot(decodeNormal(normalDepth), direction), 0.0) / (1.0 + distance2 * max(Params.z, 0.0));
        thrown = decodeAlbedo(texture(diffuse_specular, uv)) * (Params.y * reach);
    }
    fragColor = vec4(glowColour * glow + colour * thrown, 0.0);
}
