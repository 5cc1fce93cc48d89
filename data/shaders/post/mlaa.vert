#version 330 core

#include <include/fullscreenquad.glsl>
