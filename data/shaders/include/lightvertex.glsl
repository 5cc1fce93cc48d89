// Vertex stage of the light programs: one point per light, 48 bytes.
//   POSITION - view-space position (directional lights: the direction towards the light)
//   NORMAL   - three parameters of the light type (radius, cone cosines, range, length ...)
//   COLOR    - colour times intensity
//   TEXCOORD - view-space axis or end point (spot, projective and linear lights)
// The geometry stage turns the point into a screen rectangle over the light's reach.

layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 2) in vec3 COLOR;
layout(location = 4) in vec3 TEXCOORD;

out vec3 vertexPosition;
out vec3 vertexParams;
out vec3 vertexColor;
out vec3 vertexAxis;

void main()
{
    vertexPosition = POSITION;
    vertexParams = NORMAL;
    vertexColor = COLOR;
    vertexAxis = TEXCOORD;
    gl_Position = vec4(POSITION, 1.0);
}
