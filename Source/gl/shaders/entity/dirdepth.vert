#version 330 core
#include "common/attributes.glsl"
// Mesh into the directional light's depth map.

layout(location = ATTR_POSITION) in vec3 aPos;

uniform mat4 model;
uniform mat4 dirlightSpaceMatrix;

void main()
{
    gl_Position = dirlightSpaceMatrix * model * vec4(aPos, 1.0);
}
