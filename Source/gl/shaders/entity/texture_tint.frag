#version 330 core
#include "common/material.glsl"
// Diffuse texture (cut-out at alpha 0.2) multiplied by the material colour.

struct Material { MATERIAL_DIFFUSE MATERIAL_COLOR };
uniform Material material;

in vec2 vTexCoords;

out vec4 FragColor;

void main()
{
    vec4 c = texture(material.diffuse, vTexCoords);
    if (c.a < 0.2)
        discard;
    FragColor = c * material.color;
}
