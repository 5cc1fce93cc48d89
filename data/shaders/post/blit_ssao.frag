#version 330 core

// The colour image already carries the ambient occlusion: as the variant without it.
#include <include/blit.glsl>
