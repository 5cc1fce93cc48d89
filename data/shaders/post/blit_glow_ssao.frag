#version 330 core

// The colour image already carries the ambient occlusion: as the variant without it.
#define BLIT_GLOW
#include <include/blit.glsl>
