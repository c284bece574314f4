#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
// World position, normal and binormal for the fixed-light faux-Phong shading.

layout(location = ATTR_POSITION) in vec3 aPosition;
layout(location = ATTR_NORMAL)   in vec3 aNormal;
layout(location = ATTR_BINORMAL) in vec3 aBinormal;

uniform mat4 model;

out vec3 vWorldPos;
out vec3 vNormal;
out vec3 vBinormal;

void main()
{
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 normalMatrix = transpose(inverse(mat3(model)));
    vWorldPos = world.xyz;
    vNormal   = normalMatrix * aNormal;
    vBinormal = normalMatrix * aBinormal;
    gl_Position = Camera.projection * Camera.view * world;
}
