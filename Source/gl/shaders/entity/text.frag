#version 330 core
#include "common/material.glsl"
// Glyph atlas as coverage: texels whose red coverage is below 0.2 are dropped.

struct Material { MATERIAL_DIFFUSE };
uniform Material material;

in vec2 vTexCoords;

out vec4 FragColor;

void main()
{
    vec4 a = texture(material.diffuse, vTexCoords);
    if (a.r < 0.2)
        discard;
    FragColor = a;
}
