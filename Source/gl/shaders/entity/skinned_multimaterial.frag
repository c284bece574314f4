#version 330 core
#include "common/material.glsl"
// Two material slots: slot 1 with its own texture coordinates, everything
// else (slot 0 and any id outside the two slots) with slot 0.

uniform MaterialSlot material[2];

in vec2 vTexCoords;
in vec2 vTexCoords1;
flat in int vMaterialId;

out vec4 FragColor;

void main()
{
    // derivatives outside the branch: neighbouring fragments may pick other slots
    vec2 dx0 = dFdx(vTexCoords),  dy0 = dFdy(vTexCoords);
    vec2 dx1 = dFdx(vTexCoords1), dy1 = dFdy(vTexCoords1);
    if (vMaterialId == 1)
        FragColor = textureGrad(material[1].diffuse, vTexCoords1, dx1, dy1);
    else
        FragColor = textureGrad(material[0].diffuse, vTexCoords, dx0, dy0);
}
