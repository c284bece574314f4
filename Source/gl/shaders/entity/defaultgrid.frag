#version 330 core
#include "common/groundplane.glsl"
// Default ground grid: bright distance-to-line grids at a tenth of the
// configured scales, never discarded, alpha = fading + 0.5.

uniform vec3 grid_config;

in vec3 vNearPoint;
in vec3 vFarPoint;
flat in mat4 vView;
flat in mat4 vProjection;

out vec4 FragColor;

void main()
{
    float t = groundRayT(vNearPoint, vFarPoint);
    vec3 point = vNearPoint + t * (vFarPoint - vNearPoint);

    float clipDepth = groundClipDepth(vProjection, vView, point);
    gl_FragDepth = groundFragDepth(clipDepth);

    float fading = max(0.0, 0.5 - groundLinearDepth(clipDepth));

    vec4 colour = (groundGrid(point, grid_config.x * 0.1, true)
                 + groundGrid(point, grid_config.y * 0.1, true)) * fading;
    colour.a = fading + 0.5;
    FragColor = colour;
}
