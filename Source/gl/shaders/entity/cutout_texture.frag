#version 330 core
#include "common/material.glsl"
// Unlit texture of material slot 0, cut out below the slot's alpha cutoff.

uniform MaterialSlot material[1];

in vec2 vTexCoords;

out vec4 FragColor;

void main()
{
    vec4 c = texture(material[0].diffuse, vTexCoords);
    if (c.a < material[0].cutoff)
        discard;
    FragColor = c;
}
