#version 330 core

// Morphological anti-aliasing. "edge_buffer" marks, per pixel, an edge on its
// left side (red) and on its upper side (green). Every marked edge belongs to
// a run of marked edges along one row or column boundary; the ends of the run
// tell where the silhouette crosses: an edge across the run's end on one side
// puts the silhouette half a pixel into that side there, none leaves it on the
// boundary. The silhouette is rebuilt as a line between the ends (through the
// boundary at the middle when both ends cross), and each pixel takes, from its
// neighbour across the boundary, the share of its area that the line gives to
// the neighbour's side.

uniform sampler2D color_buffer;
uniform sampler2D edge_buffer;
uniform vec2 TexelSize;

in vec2 uv;
out vec4 fragColor;

// Pixels searched along a run in each direction.
const int MAX_SEARCH = 16;
// Samples across one pixel when measuring an area.
const int AREA_SAMPLES = 8;

// "size" below is the size of "edge_buffer" in pixels.
bool inside(ivec2 p, ivec2 size)
{
    return all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, size));
}

// The edge between p and its left neighbour.
bool leftEdge(ivec2 p, ivec2 size)
{
    return inside(p, size) && texelFetch(edge_buffer, p, 0).r > 0.5;
}

// The edge between p and its upper neighbour.
bool upEdge(ivec2 p, ivec2 size)
{
    return inside(p, size) && texelFetch(edge_buffer, p, 0).g > 0.5;
}

// Height of the silhouette at an end of a run: half a pixel towards the side
// with the crossing edge (negative: below or left, positive: above or right).
float endHeight(bool negativeSide, bool positiveSide)
{
    if (negativeSide == positiveSide)
        return 0.0;
    return positiveSide ? 0.5 : -0.5;
}

// Silhouette height at s along a run of length len with end heights h0, h1.
float silhouette(float s, float len, float h0, float h1)
{
    if (h0 != 0.0 && h1 != 0.0)
    {
        float middle = 0.5 * len;
        return s < middle ? h0 * (1.0 - s / middle) : h1 * (s - middle) / middle;
    }
    if (h0 != 0.0)
        return h0 * (1.0 - s / len);
    return h1 * (s / len);
}

// Area of the pixel at pos along the run cut off on the positive side (x) and
// on the negative side (y) of the boundary.
vec2 cellArea(float pos, float len, float h0, float h1)
{
    vec2 area = vec2(0.0);
    if (h0 == 0.0 && h1 == 0.0)
        return area;
    for (int k = 0; k < AREA_SAMPLES; ++k)
    {
        float h = silhouette(pos + (float(k) + 0.5) / float(AREA_SAMPLES), len, h0, h1);
        area += vec2(max(h, 0.0), max(-h, 0.0));
    }
    return area / float(AREA_SAMPLES);
}

// The run along the boundary above pixel q, measured for q's column.
vec2 horizontalRun(ivec2 q, ivec2 size)
{
    int left = 0;
    while (left < MAX_SEARCH && upEdge(q - ivec2(left + 1, 0), size))
        ++left;
    int right = 0;
    while (right < MAX_SEARCH && upEdge(q + ivec2(right + 1, 0), size))
        ++right;
    int x0 = q.x - left;
    int x1 = q.x + right + 1;
    float h0 = left < MAX_SEARCH
        ? endHeight(leftEdge(ivec2(x0, q.y), size), leftEdge(ivec2(x0, q.y + 1), size)) : 0.0;
    float h1 = right < MAX_SEARCH
        ? endHeight(leftEdge(ivec2(x1, q.y), size), leftEdge(ivec2(x1, q.y + 1), size)) : 0.0;
    return cellArea(float(left), float(x1 - x0), h0, h1);
}

// The run along the boundary left of pixel q, measured for q's row.
vec2 verticalRun(ivec2 q, ivec2 size)
{
    int down = 0;
    while (down < MAX_SEARCH && leftEdge(q - ivec2(0, down + 1), size))
        ++down;
    int up = 0;
    while (up < MAX_SEARCH && leftEdge(q + ivec2(0, up + 1), size))
        ++up;
    int y0 = q.y - down;
    int y1 = q.y + up + 1;
    float h0 = down < MAX_SEARCH
        ? endHeight(upEdge(ivec2(q.x - 1, y0 - 1), size), upEdge(ivec2(q.x, y0 - 1), size)) : 0.0;
    float h1 = up < MAX_SEARCH
        ? endHeight(upEdge(ivec2(q.x - 1, y1 - 1), size), upEdge(ivec2(q.x, y1 - 1), size)) : 0.0;
    return cellArea(float(down), float(y1 - y0), h0, h1);
}

void main()
{
    ivec2 size = textureSize(edge_buffer, 0);
    ivec2 p = clamp(ivec2(uv * vec2(size)), ivec2(0), size - 1);
    vec4 centre = texture(color_buffer, uv);

    // The share each neighbour gives this pixel.
    float fromAbove = upEdge(p, size) ? horizontalRun(p, size).y : 0.0;
    float fromBelow = upEdge(p - ivec2(0, 1), size) ? horizontalRun(p - ivec2(0, 1), size).x : 0.0;
    float fromLeft = leftEdge(p, size) ? verticalRun(p, size).x : 0.0;
    float fromRight = leftEdge(p + ivec2(1, 0), size) ? verticalRun(p + ivec2(1, 0), size).y : 0.0;
    float total = fromAbove + fromBelow + fromLeft + fromRight;
    if (total <= 0.0)
    {
        fragColor = centre;
        return;
    }
    if (total > 1.0)
    {
        float k = 1.0 / total;
        fromAbove *= k;
        fromBelow *= k;
        fromLeft *= k;
        fromRight *= k;
        total = 1.0;
    }
    vec4 result = centre * (1.0 - total);
    result += texture(color_buffer, uv + vec2(0.0, TexelSize.y)) * fromAbove;
    result += texture(color_buffer, uv - vec2(0.0, TexelSize.y)) * fromBelow;
    result += texture(color_buffer, uv - vec2(TexelSize.x, 0.0)) * fromLeft;
    result += texture(color_buffer, uv + vec2(TexelSize.x, 0.0)) * fromRight;
    fragColor = result;
}
