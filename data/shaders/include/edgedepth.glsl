// Depth edges for the anti-aliasing stage. An edge lies between a pixel and
// its left neighbour (red) or its upper neighbour (green) when their linear
// depths differ by more than DEPTH_THRESHOLD of the nearer one.
//
// "CameraRange" is (2 near, near + far, far - near): with the depth in
// normalised device coordinates, x / (y - z * ndc) is the eye distance over far.

uniform sampler2D depth_buffer;
uniform vec2 TexelSize;
uniform vec3 CameraRange;

in vec2 uv;
out vec4 fragColor;

const float DEPTH_THRESHOLD = 0.05;

float linearDepth(vec2 at)
{
    float ndc = texture(depth_buffer, at).r * 2.0 - 1.0;
    return CameraRange.x / max(CameraRange.y - ndc * CameraRange.z, 1.0e-6);
}

bool depthEdge(float a, float b)
{
    return abs(a - b) > DEPTH_THRESHOLD * min(a, b);
}

// Offsets to the left and to the upper neighbour.
vec2 leftOffset()
{
    return vec2(-TexelSize.x, 0.0);
}

vec2 upOffset()
{
    return vec2(0.0, TexelSize.y);
}

// (left, up) edge flags from depth alone.
bvec2 depthEdges()
{
    float centre = linearDepth(uv);
    return bvec2(depthEdge(centre, linearDepth(uv + leftOffset())), depthEdge(centre, linearDepth(uv + upOffset())));
}

vec4 encodeEdges(bvec2 edges)
{
    return vec4(edges.x ? 1.0 : 0.0, edges.y ? 1.0 : 0.0, 0.0, 1.0);
}
