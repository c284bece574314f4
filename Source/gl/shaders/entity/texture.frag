#version 330 core
#include "common/material.glsl"
// Diffuse texture with a fixed alpha cut-out at 0.2.

struct Material { MATERIAL_DIFFUSE };
uniform Material material;

in vec2 vTexCoords;

out vec4 FragColor;

void main()
{
    vec4 c = texture(material.diffuse, vTexCoords);
    if (c.a < 0.2)
        discard;
    FragColor = c;
}
