#version 330 core
#include "common/material.glsl"
// The scene image plus its blurred bright image, tone-mapped as "hdr" does.

struct Material { MATERIAL_DIFFUSE MATERIAL_SPECULAR };
uniform Material material;
uniform float exposure;
uniform float gamma;

in vec2 TextureCoordinates;

out vec4 FragColor;

void main()
{
    vec3 c = texture(material.diffuse, TextureCoordinates).rgb + texture(material.specular, TextureCoordinates).rgb;
    vec3 mapped = vec3(1.0) - exp(-c * exposure);
    FragColor = vec4(pow(mapped, vec3(1.0 / gamma)), 1.0);
}
