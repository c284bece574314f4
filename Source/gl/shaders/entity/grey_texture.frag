#version 330 core
#include "common/material.glsl"
// Diffuse texture (cut-out at alpha 0.2) turned to its luminance grey.

struct Material { MATERIAL_DIFFUSE };
uniform Material material;

in vec2 vTexCoords;

out vec4 FragColor;

void main()
{
    vec4 c = texture(material.diffuse, vTexCoords);
    if (c.a < 0.2)
        discard;
    float grey = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    FragColor = vec4(grey, grey, grey, c.a);
}
