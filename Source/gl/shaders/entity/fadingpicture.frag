#version 330 core
#include "common/material.glsl"
// Intro picture, flipped vertically and faded by "fade" (0 black, 1 full), always opaque.

struct Material { MATERIAL_DIFFUSE };
uniform Material material;
uniform float fade;

in vec2 vTexCoords;

out vec4 FragColor;

void main()
{
    vec4 c = texture(material.diffuse, vec2(vTexCoords.x, -vTexCoords.y));
    FragColor = vec4(c.rgb * fade, 1.0);
}
