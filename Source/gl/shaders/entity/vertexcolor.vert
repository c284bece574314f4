#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
// Plain transform that hands the vertex colour on.

layout(location = ATTR_POSITION) in vec3 aPosition;
layout(location = ATTR_COLOR)    in vec4 aColor;

uniform mat4 model;

out vec4 vColor;

void main()
{
    vColor = aColor;
    gl_Position = Camera.projection * Camera.view * model * vec4(aPosition, 1.0);
}
