// Vertex stage of every full-screen pass: the engines draw a four-vertex
// strip over the unit square; the square becomes the whole viewport and its
// corners the texture coordinates.

layout(location = 0) in vec2 POSITION;

out vec2 uv;

void main()
{
    uv = POSITION;
    gl_Position = vec4(POSITION * 2.0 - 1.0, 0.0, 1.0);
}
