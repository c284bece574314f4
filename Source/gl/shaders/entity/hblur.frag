#version 330 core
#include "common/material.glsl"
// Nine-tap Gaussian along x. The step is one texel of the texture's
// height in both blur directions.

struct Material { MATERIAL_ALBEDO };
uniform Material material;
uniform int time;

in vec2 TextureCoordinates;

out vec4 FragColor;

const float weight[5] = float[](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);

void main()
{
    float step = 1.0 / float(textureSize(material.albedo, 0).y);
    vec3 sum = texture(material.albedo, TextureCoordinates).rgb * weight[0];
    for (int i = 1; i < 5; ++i)
    {
        vec2 offset = vec2(step * float(i), 0.0);
        sum += texture(material.albedo, TextureCoordinates + offset).rgb * weight[i];
        sum += texture(material.albedo, TextureCoordinates - offset).rgb * weight[i];
    }
    FragColor = vec4(sum, 1.0);
}
