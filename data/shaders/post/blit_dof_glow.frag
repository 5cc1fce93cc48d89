#version 330 core

#define BLIT_DOF
#define BLIT_GLOW
#include <include/blit.glsl>
