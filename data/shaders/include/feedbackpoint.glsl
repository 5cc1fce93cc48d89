// The point record that transform-feedback effects capture: two vec4 outputs,
// interleaved, 32 bytes, read back through POSITION (location 0) and NORMAL
// (location 1).
//
// Particle flows ("xform/..."):
//     POSITION = (world position, age in seconds)
//     NORMAL   = (velocity in units per second, lifetime factor 0.5 .. 1)
//     A particle lives while age < "decayTime" * lifetime factor.
// Cube points ("cubify/..."):
//     POSITION = (world centre of the cube, half edge length)
//     NORMAL   = (unit normal of the surface it came from, shade 0 .. 1)

// A stable pseudo-random value in [0, 1) for a position.
float hashPosition(vec3 p)
{
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}
