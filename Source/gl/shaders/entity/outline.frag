#version 330 core
#include "common/material.glsl"
// Screen-space outline around the selection texture: where the selection
// mask falls off towards a neighbour "outlinewidth" pixels away, the
// selection colour is blended over the scene texture.

struct Material { MATERIAL_DIFFUSE MATERIAL_SELECTION };
uniform Material material;
uniform float outlinewidth;   // pixels
uniform vec2 iResolution;     // pixels

out vec4 FragColor;

float selectionMask(vec2 q)
{
    vec3 s = texture(material.selection, q).rgb;
    return s.r + s.g + s.b;
}

void main()
{
    // a resolution not yet set (0) must not turn every coordinate into infinity
    vec2 resolution = max(iResolution, vec2(1.0));
    vec2 p = gl_FragCoord.xy / resolution;
    float w = outlinewidth / resolution.x;
    float h = outlinewidth / resolution.y;

    float centre = selectionMask(p);
    float d = 0.0;
    d = max(d, centre - selectionMask(p + vec2( w, 0.0)));
    d = max(d, centre - selectionMask(p + vec2( w,   h)));
    d = max(d, centre - selectionMask(p + vec2(-w,  -h)));
    d = max(d, centre - selectionMask(p + vec2( w,  -h)));
    d = max(d, centre - selectionMask(p + vec2(-w,   h)));
    d = max(d, centre - selectionMask(p + vec2(0.0,  h)));

    FragColor = mix(texture(material.diffuse, p), texture(material.selection, p), d);
}
