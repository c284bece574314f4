#version 330 core
#include "common/groundplane.glsl"
// Editor ground grid on y = 0: a fine and a coarse grid of dark lines, axes
// marked, faded out with distance; nothing is drawn where the view ray does
// not reach the plane or the grid has faded away.

uniform vec3 grid_config;   // x: fine scale, y: coarse scale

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

    float fading = max(0.0, 0.5 - groundLinearDepth(clipDepth));
    if (fading < 0.1)
        discard;

    FragColor = (groundGrid(point, grid_config.x, false)
               + groundGrid(point, grid_config.y, false)) * fading;
}
