#version 330 core
#include "common/material.glsl"
#include "common/material_slots.glsl"
// Diffuse texture of the fragment's material slot (cut-out at alpha 0.2),
// turned to its luminance grey.

in vec2 vTexCoords;
flat in int vMaterialId;

out vec4 FragColor;

void main()
{
    vec4 c = slotDiffuse(vMaterialId, vTexCoords, dFdx(vTexCoords), dFdy(vTexCoords));
    if (c.a < 0.2)
        discard;
    float grey = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    FragColor = vec4(grey, grey, grey, c.a);
}
