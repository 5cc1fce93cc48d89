// The bright pass of the glow-type effects: "color" rgb is subtracted from the
// source and the rest scaled by its alpha. (0, 0, 0, 1) passes the source
// through, which every draw after the first of a frame uses.

vec3 brightPass(vec3 source, vec4 color)
{
    return max(source - color.rgb, vec3(0.0)) * color.a;
}
