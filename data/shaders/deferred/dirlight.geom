#version 330 core

#include <include/lightbounds.glsl>

void main()
{
    // Light from a direction reaches everything.
    emitFullScreen();
}
