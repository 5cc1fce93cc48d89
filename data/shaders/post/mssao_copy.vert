#version 330 core

#include <include/screenquad.glsl>
