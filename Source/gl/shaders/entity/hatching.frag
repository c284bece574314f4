#version 330 core
#include "common/lightning.glsl"
#include "common/material.glsl"
// Cel shading with hatching: the darker the surface towards the directional
// light, the denser the hatching tile picked from a 3 x 2 atlas in
// "material.lightmap" (six levels, tile (2, 1) the lightest).

struct Material { MATERIAL_DIFFUSE MATERIAL_LIGHTMAP };
uniform Material material;

in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vTexCoords;

out vec4 FragColor;

const vec2 TILE = vec2(1.0 / 3.0, 1.0 / 2.0);

void main()
{
    vec3 base = texture(material.diffuse, vTexCoords).rgb;
    float f = max(dot(safeNormalize(vNormal), safeNormalize(Lights.dirLight.direction.xyz)), 0.0);
    float t = clamp(1.0 - f, 0.0, 1.0);

    // surfaces facing the light (t below 0.1) would give level -1; they take
    // the lightest tile, level 0
    int level  = max(int(floor(t * 5.0 - 0.5)), 0);
    int column = 2 - level % 3;
    int row    = 1 - level / 3;

    vec2 tile = abs(vWorldPos.xy) * TILE + vec2(float(column), float(row)) * TILE;
    float hatch = texture(material.lightmap, tile).r;
    FragColor = vec4(mix(base * hatch, base, t), 1.0);
}
