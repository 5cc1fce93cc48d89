#version 330 core

#include <include/lightvertex.glsl>
