#version 330 core

#define BLIT_GLOW
#include <include/blit.glsl>
