#version 330 core

// Each spark as a square facing the camera.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

in vec3 vertexPosition[];
in float vertexSize[];
in float vertexGlow[];
in float vertexHeat[];

flat out float particleGlow;
flat out float particleDepth;
flat out float particleSize;
flat out float particleHeat;
out vec2 particleCoord;

uniform mat4 ProjectionMatrix;

void main()
{
    vec3 centre = vertexPosition[0];
    float size = vertexSize[0];
    if (centre.z >= 0.0 || size <= 0.0 || vertexGlow[0] <= 0.0)
        return;
    for (int i = 0; i < 4; ++i)
    {
        vec2 corner = vec2(float(i & 1) * 2.0 - 1.0, float(i >> 1) * 2.0 - 1.0);
        particleGlow = vertexGlow[0];
        particleDepth = centre.z;
        particleSize = size;
        particleHeat = vertexHeat[0];
        particleCoord = corner * 0.5 + 0.5;
        gl_Position = ProjectionMatrix * vec4(centre + vec3(corner * size, 0.0), 1.0);
        EmitVertex();
    }
    EndPrimitive();
}
