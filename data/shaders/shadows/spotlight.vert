#version 330 core

// Depth only, seen from a light. The pass draws vertex arrays made for other
// programs, so the position sits where every program puts it.
layout(location = 0) in vec3 POSITION;

uniform mat4 ModelViewProjectionMatrix;

void main()
{
    gl_Position = ModelViewProjectionMatrix * vec4(POSITION, 1.0);
}
