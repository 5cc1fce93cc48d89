#version 330 core

// A glowing sprite at each point or cube light: a square facing the camera,
// lightParams.x (the light's radius) times "radiusScale" across half its side.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

in vec3 vertexPosition[];
in vec3 vertexParams[];
in vec3 vertexColor[];
in vec3 vertexAxis[];

flat out vec3 particleColor;
flat out float particleDepth;
flat out float particleSize;
out vec2 particleCoord;

uniform mat4 ProjectionMatrix;
uniform vec3 XAxis = vec3(1.0, 0.0, 0.0);
uniform vec3 YAxis = vec3(0.0, 1.0, 0.0);
uniform float radiusScale = 0.5;

void emitCorner(vec3 center, float size, vec2 corner)
{
    particleColor = vertexColor[0];
    particleDepth = center.z;
    particleSize = size;
    particleCoord = corner * 0.5 + 0.5;
    vec3 p = center + size * (corner.x * XAxis + corner.y * YAxis);
    gl_Position = ProjectionMatrix * vec4(p, 1.0);
    EmitVertex();
}

void main()
{
    vec3 center = vertexPosition[0];
    float size = vertexParams[0].x * radiusScale;
    // Sprites behind the camera or of no size are not drawn.
    if (center.z >= 0.0 || size <= 0.0)
        return;
    emitCorner(center, size, vec2(-1.0, -1.0));
    emitCorner(center, size, vec2(1.0, -1.0));
    emitCorner(center, size, vec2(-1.0, 1.0));
    emitCorner(center, size, vec2(1.0, 1.0));
    EndPrimitive();
}
