#version 330 core
#include "common/material.glsl"
// Diffuse texture darkened by the red channel of the light map.

struct Material { MATERIAL_DIFFUSE MATERIAL_LIGHTMAP };
uniform Material material;

in vec2 vTexCoords;
in vec2 vLightmapCoords;

out vec4 FragColor;

void main()
{
    vec4 d = texture(material.diffuse, vTexCoords);
    vec4 l = texture(material.lightmap, vLightmapCoords);
    FragColor = vec4(d.rgb * l.r, d.a);
}
