#version 330 core
#include "common/material.glsl"
// A single-pass Gaussian read from mip level 2: 8 x 8 taps four texels apart.

struct Material { MATERIAL_ALBEDO };
uniform Material material;

in vec2 TextureCoordinates;

out vec4 FragColor;

const int samples = 35;
const int lod = 2;
const int tile = 4;          // 2 to the power lod
const int side = samples / tile;
const float sigma = float(samples) * 0.25;

float gaussian(vec2 d)
{
    vec2 q = d / sigma;
    return exp(-0.5 * dot(q, q)) / (6.28 * sigma * sigma);
}

void main()
{
    vec2 size = vec2(textureSize(material.albedo, 0));
    vec4 sum = vec4(0.0);
    for (int i = 0; i < side * side; ++i)
    {
        vec2 d = vec2(i % side, i / side) * float(tile) - float(samples) / 2.0;
        sum += gaussian(d) * textureLod(material.albedo, TextureCoordinates + d / size, float(lod));
    }
    FragColor = vec4(sum.rgb / sum.a, 1.0);
}
