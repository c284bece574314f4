#version 330 core
#include "common/material.glsl"
#include "common/groundplane.glsl"
// Infinite textured ground plane, tiled every 100 units (times
// grid_config.x repeats), faded exponentially with distance.

struct Material { MATERIAL_DIFFUSE };
uniform Material material;
uniform vec3 grid_config;

in vec3 vNearPoint;
in vec3 vFarPoint;
flat in mat4 vView;
flat in mat4 vProjection;

out vec4 FragColor;

void main()
{
    float t = groundRayT(vNearPoint, vFarPoint);
    if (t < 0.0)
        discard;
    vec3 point = vNearPoint + t * (vFarPoint - vNearPoint);

    float clipDepth = groundClipDepth(vProjection, vView, point);
    gl_FragDepth = groundFragDepth(clipDepth);

    float fading = exp(-2.0 * groundLinearDepth(clipDepth));
    if (fading < 0.1)
        discard;

    vec2 uv = fract(point.xz * 0.01);
    FragColor = vec4(texture(material.diffuse, uv * grid_config.x).rgb * fading, 1.0);
}
