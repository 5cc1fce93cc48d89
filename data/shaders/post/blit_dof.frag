#version 330 core

#define BLIT_DOF
#include <include/blit.glsl>
