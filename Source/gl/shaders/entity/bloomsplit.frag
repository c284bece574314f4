#version 330 core
#include "common/material.glsl"
// The bright pass: only pixels whose luminance reaches 1 go on to the blur.

struct Material { MATERIAL_ALBEDO };
uniform Material material;

in vec2 TextureCoordinates;

out vec4 FragColor;

void main()
{
    vec3 c = texture(material.albedo, TextureCoordinates).rgb;
    float brightness = dot(c, vec3(0.2126, 0.7152, 0.0722));
    FragColor = brightness >= 1.0 ? vec4(c, 1.0) : vec4(0.0, 0.0, 0.0, 1.0);
}
