#version 330 core

// Each point becomes an axis-aligned cube of its half size: six faces of
// four vertices, outward normals, texture coordinates over each face and the
// face's tangent frame for the bump map (tangent along increasing s,
// bitangent along increasing t).

layout(points) in;
layout(triangle_strip, max_vertices = 24) out;

uniform mat4 ModelViewMatrix;
uniform mat4 ModelViewProjectionMatrix;
uniform mat3 NormalMatrix;

in vec4 cube[];
in float cubeShade[];

out vec3 viewPosition;
out vec3 viewNormal;
out vec3 viewTangent;
out vec3 viewBitangent;
out vec2 texCoord;
out float shade;

void corner(vec3 p, vec3 n, vec3 t, vec3 b, vec2 uv)
{
    viewPosition = (ModelViewMatrix * vec4(p, 1.0)).xyz;
    viewNormal = NormalMatrix * n;
    viewTangent = mat3(ModelViewMatrix) * t;
    viewBitangent = mat3(ModelViewMatrix) * b;
    texCoord = uv;
    shade = cubeShade[0];
    gl_Position = ModelViewProjectionMatrix * vec4(p, 1.0);
    EmitVertex();
}

void face(vec3 c, vec3 n, vec3 u, vec3 v, float h)
{
    // Counter-clockwise seen from outside: u x v = n.
    corner(c + (n - u - v) * h, n, u, v, vec2(0.0, 0.0));
    corner(c + (n + u - v) * h, n, u, v, vec2(1.0, 0.0));
    corner(c + (n - u + v) * h, n, u, v, vec2(0.0, 1.0));
    corner(c + (n + u + v) * h, n, u, v, vec2(1.0, 1.0));
    EndPrimitive();
}

void main()
{
    vec3 c = cube[0].xyz;
    float h = cube[0].w;
    if (h <= 0.0)
        return;
    face(c, vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), h);
    face(c, vec3(-1, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0), h);
    face(c, vec3(0, 1, 0), vec3(0, 0, 1), vec3(1, 0, 0), h);
    face(c, vec3(0, -1, 0), vec3(1, 0, 0), vec3(0, 0, 1), h);
    face(c, vec3(0, 0, 1), vec3(1, 0, 0), vec3(0, 1, 0), h);
    face(c, vec3(0, 0, -1), vec3(0, 1, 0), vec3(1, 0, 0), h);
}
