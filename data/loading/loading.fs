#version 330 core

// The loading picture, scaled by the fade level in "color".
uniform sampler2D loading;
uniform vec4 color;

in vec2 texCoord;

out vec4 fragColor;

void main()
{
    fragColor = texture(loading, texCoord) * color;
}
