// A spot light: lightParams = (cosine of the cone angle, cosine of the inner
// angle, range); lightAxis = the direction it shines, in view space.

vec3 spotLight(Surface surface)
{
    vec3 toLight = lightPosition - surface.position;
    float distance = length(toLight);
    toLight = distance > 1.0e-6 ? toLight / distance : surface.normal;
    float reach = rangeFalloff(distance, lightParams.z) * coneFalloff(-toLight, lightAxis, lightParams.x, lightParams.y);
    return shade(surface, toLight, lightColor * reach);
}
