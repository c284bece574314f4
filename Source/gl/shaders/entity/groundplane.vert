#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
// Full-screen quad whose corners are unprojected at clip depths 0 and 1 into
// a near and a far world point; the fragment stage intersects the ray with
// the ground plane.

layout(location = ATTR_POSITION) in vec3 aPosition;

out vec3 vNearPoint;
out vec3 vFarPoint;
flat out mat4 vView;
flat out mat4 vProjection;

vec3 unproject(vec3 point, mat4 inverseView, mat4 inverseProjection)
{
    vec4 world = inverseView * inverseProjection * vec4(point, 1.0);
    return world.xyz / world.w;
}

void main()
{
    mat4 inverseView       = inverse(Camera.view);
    mat4 inverseProjection = inverse(Camera.projection);
    vNearPoint  = unproject(vec3(aPosition.xy, 0.0), inverseView, inverseProjection);
    vFarPoint   = unproject(vec3(aPosition.xy, 1.0), inverseView, inverseProjection);
    vView       = Camera.view;
    vProjection = Camera.projection;
    gl_Position = vec4(aPosition, 1.0);
}
