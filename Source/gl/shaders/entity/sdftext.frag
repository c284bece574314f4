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

float Distance(vec2 at)
{
    return (texture(material.diffuse, at).r * 255.0 - 128.0) / 64.0;
}

void main()
{
    float dist = Distance(vTexCoords);
    // a flat patch of the atlas has no derivative; smoothstep needs edge0 < edge1
    float w = max(fwidth(dist), 0.0001);
    float b = material.cutoff;

    // Four more taps across the pixel's footprint: a glyph drawn far smaller
    // than its atlas cell has strokes thinner than a pixel, which the tap at
    // the pixel's centre misses wherever they fall between two centres. Their
    // mean only ever adds to the centre's coverage; drawn large, all agree.
    vec2 dx = dFdx(vTexCoords) * 0.25;
    vec2 dy = dFdy(vTexCoords) * 0.25;
    float around = 0.25 * (smoothstep(-w, w, Distance(vTexCoords + dx + dy)) +
                           smoothstep(-w, w, Distance(vTexCoords + dx - dy)) +
                           smoothstep(-w, w, Distance(vTexCoords - dx + dy)) +
                           smoothstep(-w, w, Distance(vTexCoords - dx - dy)));
    float fill = max(smoothstep(-w, w, dist), around);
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
