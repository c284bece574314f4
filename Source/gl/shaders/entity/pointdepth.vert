#version 330 core
#include "common/attributes.glsl"
// Mesh into one face of a point light's distance cube.

layout(location = ATTR_POSITION) in vec3 aPos;

uniform mat4 model;
uniform mat4 shadowMat;

out vec4 vFragPos;

void main()
{
    vFragPos = model * vec4(aPos, 1.0);
    gl_Position = shadowMat * vFragPos;
}
