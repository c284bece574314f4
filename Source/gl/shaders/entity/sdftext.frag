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
    // No outline without a width: the edge's own blur (fill below 1) would
    // otherwise take the outline colour, and thin strokes drawn small would
    // show in it rather than in the fill colour.
    float outline = b > 0.0 ? smoothstep(-b - w, -b + w, dist) * (1.0 - fill) : 0.0;
    float alpha   = clamp(fill + outline, 0.0, 1.0);
    vec4 colour   = material.color * fill + material.selectioncolor * outline;

    if (alpha < 0.01)
        discard;
    FragColor = vec4(colour.rgb * alpha, alpha);
}
