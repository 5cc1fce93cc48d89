// Vertex stage of the G-buffer materials. Inputs sit at the locations of their
// semantics, as in every program, so shadow and capture passes can draw the
// same vertex arrays with their own programs.

layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;

uniform mat4 ModelViewMatrix;
uniform mat4 ModelViewProjectionMatrix;
uniform mat3 NormalMatrix;

out vec3 viewPosition;
out vec3 viewNormal;

void transformSurface()
{
    viewPosition = (ModelViewMatrix * vec4(POSITION, 1.0)).xyz;
    viewNormal = NormalMatrix * NORMAL;
    gl_Position = ModelViewProjectionMatrix * vec4(POSITION, 1.0);
}
