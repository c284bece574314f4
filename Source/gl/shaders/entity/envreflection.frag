#version 330 core
#include "common/camera.glsl"
#include "common/material.glsl"
// Environment cube map seen in the surface's mirror direction. The world
// position itself is the incident vector; the reflection is taken back into
// world directions through the inverse view matrix.

struct Material { MATERIAL_ENVIRONMENT };
uniform Material material;

in vec3 vWorldPos;
in vec3 vNormal;

out vec4 FragColor;

void main()
{
    vec3 r = reflect(vWorldPos, normalize(vNormal));
    r = (inverse(Camera.view) * vec4(r, 0.0)).xyz;
    FragColor = vec4(texture(material.environment, normalize(r)).rgb, 1.0);
}
