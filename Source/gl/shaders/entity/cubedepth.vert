#version 330 core
#include "common/attributes.glsl"
// World position only; the cube-face geometry stage projects it six times.

layout(location = ATTR_POSITION) in vec3 aPos;

uniform mat4 model;

void main()
{
    gl_Position = model * vec4(aPos, 1.0);
}
