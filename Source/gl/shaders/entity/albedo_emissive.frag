#version 330 core
#include "common/material.glsl"
// Unlit albedo plus emissive colour, no gamma change.

struct Material { MATERIAL_ALBEDO MATERIAL_EMISSIVE };
uniform Material material;

in vec2 vTexCoords;

out vec4 FragColor;

void main()
{
    FragColor = texture(material.albedo, vTexCoords)
              + vec4(texture(material.emissive, vTexCoords).rgb, 0.0);
}
