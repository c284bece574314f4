#version 330 core
#include "common/material.glsl"
// The material's colour, for undeformed meshes.

struct Material { MATERIAL_COLOR };
uniform Material material;

out vec4 FragColor;

void main()
{
    FragColor = material.color;
}
