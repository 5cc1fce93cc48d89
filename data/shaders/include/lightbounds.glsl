// Geometry stage of the light programs: expands a light's point into a
// rectangle in normalised device coordinates that covers every pixel the light
// can reach, and hands the light's data to the fragment stage unchanged.
// The reach is given as a box in view space along "XAxis", "YAxis" and their
// cross product; a box that reaches the camera plane covers the whole screen,
// a box wholly behind the camera nothing.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

in vec3 vertexPosition[];
in vec3 vertexParams[];
in vec3 vertexColor[];
in vec3 vertexAxis[];

flat out vec3 lightPosition;
flat out vec3 lightParams;
flat out vec3 lightColor;
flat out vec3 lightAxis;

uniform mat4 ProjectionMatrix;
uniform vec3 XAxis = vec3(1.0, 0.0, 0.0);
uniform vec3 YAxis = vec3(0.0, 1.0, 0.0);

// Boxes closer to the camera plane than this are drawn full screen.
const float CAMERA_PLANE_MARGIN = 1.0e-3;

void emitCorner(vec2 ndc)
{
    lightPosition = vertexPosition[0];
    lightParams = vertexParams[0];
    lightColor = vertexColor[0];
    lightAxis = vertexAxis[0];
    gl_Position = vec4(ndc, 0.0, 1.0);
    EmitVertex();
}

void emitRectangle(vec2 low, vec2 high)
{
    // A light switched off by its intensity (colour times intensity is zero)
    // adds nothing anywhere.
    if (dot(vertexColor[0], vertexColor[0]) <= 0.0)
        return;
    low = max(low, vec2(-1.0));
    high = min(high, vec2(1.0));
    if (low.x >= high.x || low.y >= high.y)
        return;
    emitCorner(low);
    emitCorner(vec2(high.x, low.y));
    emitCorner(vec2(low.x, high.y));
    emitCorner(high);
    EndPrimitive();
}

void emitFullScreen()
{
    emitRectangle(vec2(-1.0), vec2(1.0));
}

// The box spans [low, high] measured along XAxis, YAxis and ZAxis.
void emitBox(vec3 low, vec3 high)
{
    vec3 xAxis = XAxis;
    vec3 yAxis = YAxis;
    vec3 zAxis = cross(xAxis, yAxis);
    vec2 screenLow = vec2(1.0e30);
    vec2 screenHigh = vec2(-1.0e30);
    int behind = 0;
    bool crossesCameraPlane = false;
    for (int i = 0; i < 8; ++i)
    {
        vec3 c = vec3((i & 1) != 0 ? high.x : low.x, (i & 2) != 0 ? high.y : low.y, (i & 4) != 0 ? high.z : low.z);
        vec3 p = c.x * xAxis + c.y * yAxis + c.z * zAxis;
        if (p.z >= 0.0)
            ++behind;
        if (p.z > -CAMERA_PLANE_MARGIN)
        {
            crossesCameraPlane = true;
            continue;
        }
        vec4 clip = ProjectionMatrix * vec4(p, 1.0);
        vec2 ndc = clip.xy / clip.w;
        screenLow = min(screenLow, ndc);
        screenHigh = max(screenHigh, ndc);
    }
    if (behind == 8)
        return;
    if (crossesCameraPlane)
        emitFullScreen();
    else
        emitRectangle(screenLow, screenHigh);
}

// Coordinates of a view-space point along the box axes.
vec3 boxCoordinates(vec3 p)
{
    vec3 zAxis = cross(XAxis, YAxis);
    return vec3(dot(p, XAxis), dot(p, YAxis), dot(p, zAxis));
}

void emitSphere(vec3 center, float radius)
{
    vec3 c = boxCoordinates(center);
    emitBox(c - vec3(radius), c + vec3(radius));
}

void emitCapsule(vec3 start, vec3 end, float radius)
{
    vec3 a = boxCoordinates(start);
    vec3 b = boxCoordinates(end);
    emitBox(min(a, b) - vec3(radius), max(a, b) + vec3(radius));
}
