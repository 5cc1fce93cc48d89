// A spot light: lightParams = (cosine of the cone angle, cosine of the inner
// angle, range); lightAxis = the direction it shines, in view space.

vec3 spotLight(Surface surface)
{
    float distance;
    vec3 toLight = directionToLight(lightPosition - surface.position, surface.normal, distance);
    float reach = rangeFalloff(distance, lightParams.z) * coneFalloff(-toLight, lightAxis, lightParams.x, lightParams.y);
    return shade(surface, toLight, lightColor * reach);
}
