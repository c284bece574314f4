#version 330 core
#include "common/material.glsl"
// The environment cube map in the pixel's direction.

struct Material { MATERIAL_DIFFUSE MATERIAL_SPECULAR MATERIAL_ENVIRONMENT MATERIAL_SHININESS };
uniform Material material;

in vec3 vDirection;

out vec4 FragColor;

void main()
{
    FragColor = texture(material.environment, vDirection);
}
