// Vertex stage of the full-screen passes: the quad's corners come in as
// positions in [0, 1], which are also the texture coordinates.

layout(location = 0) in vec2 POSITION;

out vec2 uv;

void main()
{
    uv = POSITION;
    gl_Position = vec4(POSITION * 2.0 - 1.0, 0.0, 1.0);
}
