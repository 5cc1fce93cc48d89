#pragma once

#include "rend/program.h"
#include "rend/vertexbuffer.h"

// Points the program's input at one attribute of a vertex layout and enables
// its array. Float data take the component count the shader declares, at most
// the count recorded with the layout (so a vec4 input over three floats gets
// w = 1 instead of the next field); normalised byte data (mesh colours) are
// read as the layout says, whatever the shader declares.
// base is the buffer offset (null) or the client memory the offsets count from.
// function names the caller in the error check.
void setVertexAttributePointer(const Attribute& input, const VertexAttribute& attribute, int stride,
                               const char* base, const char* function);
