#version 330 core
#include "common/material.glsl"
// The material's diffuse picture over the whole screen.

struct Material { MATERIAL_DIFFUSE MATERIAL_SPECULAR MATERIAL_ENVIRONMENT MATERIAL_SHININESS };
uniform Material material;

in vec2 vTexCoords;

out vec4 FragColor;

void main()
{
    FragColor = texture(material.diffuse, vTexCoords);
}
