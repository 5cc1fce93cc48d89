// A spot light: lightParams = (cosine of the cone angle, cosine of the inner
// angle, range); lightAxis = the direction it shines, in view space.

vec3 spotLight(Surface surface)
{
    float distance;
    vec3 toLight = directionToLight(lightPosition - surface.position, surface.normal, distance);
    float reach = rangeFalloff(distance, lightParams.z) * coneFalloff(-toLight, lightAxis, lightParams.x, lightParams.y);
    return shade(surface, toLight, lightColor * reach);
}

// The surface under the pixel for the spot light; pixels out of its range or
// outside its cone, where it adds exactly nothing, are discarded before the
// rest of the G-buffer is read.
Surface readSpotSurface()
{
    vec2 uv = gl_FragCoord.xy * viewport;
    Surface surface;
    surface.position = surfacePositionInReach(lightPosition, lightParams.z, uv);
    vec3 fromLight = surface.position - lightPosition;
    float distance = length(fromLight);
    if (distance > 1.0e-6 && coneFalloff(fromLight / distance, lightAxis, lightParams.x, lightParams.y) <= 0.0)
        discard;
    readSurfaceMaterial(uv, surface);
    return surface;
}
