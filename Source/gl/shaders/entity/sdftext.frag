#version 330 core
#include "common/material.glsl"
// Signed-distance glyphs: the atlas stores 128 on the glyph edge and 64 units
// per pixel, positive inside. Fill in "material.color", an outline
// "material.cutoff" pixels wide in "material.selectioncolor"; premultiplied.

struct Material
{
    MATERIAL_DIFFUSE
    MATERIAL_COLOR
    MATERIAL_SELECTIONCOLOR
    MATERIAL_CUTOFF
};
uniform Material material;

in vec2 vTexCoords;

out vec4 FragColor;

void main()
{
    float dist = (texture(material.diffuse, vTexCoords).r * 255.0 - 128.0) / 64.0;
    // a flat patch of the atlas has no derivative; smoothstep needs edge0 < edge1
    float w = max(fwidth(dist), 0.0001);
    float b = material.cutoff;

    float fill    = smoothstep(-w, w, dist);
    float outline = smoothstep(-b - w, -b + w, dist) * (1.0 - fill);
    float alpha   = clamp(fill + outline, 0.0, 1.0);
    vec4 colour   = material.color * fill + material.selectioncolor * outline;

    if (alpha < 0.01)
        discard;
    FragColor = vec4(colour.rgb * alpha, alpha);
}
