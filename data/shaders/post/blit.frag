#version 330 core

#include <include/blit.glsl>
