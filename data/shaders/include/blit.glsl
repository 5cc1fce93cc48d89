// The final blit: composes the chain's colour image with the effect results,
// grades it through the part's colour gradient, adds grain and applies gamma.
// The including program defines BLIT_GLOW and/or BLIT_DOF for its variant.

in vec2 uv;

uniform float lut_fade;      // 0: the picture as lit, 1: fully graded
uniform vec3 distortParams;  // xy: displacement in uv, z: tiling of the distortion noise
uniform vec2 gammaParams;    // x: brightness factor (0 is black), y: display gamma
uniform vec3 noiseParams;    // xy: this frame's grain offset, z: grain strength
uniform vec2 invViewport;    // grain texels per pixel

uniform sampler2D color_buffer;
uniform sampler2D noise_lut;
uniform sampler2D distort_lut;
uniform sampler2D color_lut;
uniform sampler1D color_grad;

#ifdef BLIT_GLOW
uniform sampler2D glow_buffer;
#endif

#ifdef BLIT_DOF
uniform vec4 CameraRange; // near, far, far - near, -near * far
uniform vec4 DOFParams;   // strength, in-focus distance, fully blurred distance, their difference
uniform sampler2D depth_buffer;
uniform sampler2D dof_buffer;
#endif

layout(location = 0) out vec4 fragColor;

const vec3 LUMINANCE = vec3(0.2126, 0.7152, 0.0722);

vec2 distort(vec2 coord)
{
    if (distortParams.x == 0.0 && distortParams.y == 0.0)
        return coord;
    float tiling = distortParams.z > 0.0 ? distortParams.z : 1.0;
    vec2 offset = textureLod(distort_lut, coord * tiling, 0.0).xy - 0.5;
    return coord + offset * distortParams.xy;
}

#ifdef BLIT_DOF
// Eye distance of a window depth.
float eyeDistance(float windowDepth)
{
    return -CameraRange.w / (CameraRange.y - windowDepth * CameraRange.z);
}

// 0 in focus, up to DOFParams.x at and beyond the fully blurred distance.
float blurAmount(vec2 coord)
{
    float distance = eyeDistance(textureLod(depth_buffer, coord, 0.0).r);
    float range = abs(DOFParams.w) > 1.0e-4 ? DOFParams.w : 1.0e-4;
    return DOFParams.x * clamp((distance - DOFParams.y) / range, 0.0, 1.0);
}
#endif

// Per-channel tone curves of the colour map (red, green and blue in its rows' channels).
vec3 toneCurves(vec3 color)
{
    vec3 c = clamp(color, 0.0, 1.0);
    return vec3(textureLod(color_lut, vec2(c.r, 0.5), 0.0).r, textureLod(color_lut, vec2(c.g, 0.5), 0.0).g,
                textureLod(color_lut, vec2(c.b, 0.5), 0.0).b);
}

// The gradient's colour at the picture's brightness; brightness above 1 is kept.
vec3 grade(vec3 color)
{
    float luminance = max(dot(color, LUMINANCE), 0.0);
    vec3 toned = textureLod(color_grad, min(luminance, 1.0), 0.0).rgb;
    return toneCurves(toned) * max(luminance, 1.0);
}

void main()
{
    vec2 coord = distort(uv);
    vec3 color = textureLod(color_buffer, coord, 0.0).rgb;
#ifdef BLIT_GLOW
    color += textureLod(glow_buffer, coord, 0.0).rgb;
#endif
#ifdef BLIT_DOF
    color = mix(color, textureLod(dof_buffer, coord, 0.0).rgb, clamp(blurAmount(coord), 0.0, 1.0));
#endif
    if (lut_fade > 0.0)
        color = mix(color, grade(color), clamp(lut_fade, 0.0, 1.0));
    if (noiseParams.z != 0.0)
    {
        float grain = textureLod(noise_lut, gl_FragCoord.xy * invViewport + noiseParams.xy, 0.0).r - 0.5;
        color += vec3(grain * noiseParams.z);
    }
    float gamma = gammaParams.y > 0.0 ? gammaParams.y : 1.0;
    color = pow(max(color * gammaParams.x, vec3(0.0)), vec3(1.0 / gamma));
    fragColor = vec4(color, 1.0);
}
