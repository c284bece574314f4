#version 330 core
#include "common/material.glsl"
// Cheap shading from a fixed light along (1, 1, 1); the alpha stays the material's.

struct Material { MATERIAL_COLOR };
uniform Material material;

in vec3 vNormal;

out vec4 FragColor;

void main()
{
    vec3 light = normalize(vec3(1.0, 1.0, 1.0));
    float intensity = max(dot(normalize(vNormal), light), 0.0);
    FragColor = vec4(material.color.rgb * intensity, material.color.a);
}
