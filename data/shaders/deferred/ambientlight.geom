#version 330 core

#include <include/lightbounds.glsl>

void main()
{
    // Ambient light reaches everything.
    emitFullScreen();
}
