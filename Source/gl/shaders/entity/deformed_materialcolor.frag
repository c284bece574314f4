#version 330 core
#include "common/material.glsl"
// The material's colour for the skinned and morphed programs and the skinned
// outline shell; the same colour as materialcolor.frag, which the undeformed
// "diffuse" program uses.

struct Material { MATERIAL_COLOR };
uniform Material material;

out vec4 FragColor;

void main()
{
    FragColor = material.color;
}
