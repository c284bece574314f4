#version 330 core
#include "common/material.glsl"
// The material's selection colour.

struct Material { MATERIAL_SELECTIONCOLOR };
uniform Material material;

out vec4 FragColor;

void main()
{
    FragColor = material.selectioncolor;
}
