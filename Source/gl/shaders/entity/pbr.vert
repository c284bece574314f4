#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
// Physically based surfaces: world position, normal and tangent basis
// (tangent, binormal, normal) in world space. The surface is not displaced.

layout(location = ATTR_POSITION)  in vec3 aPosition;
layout(location = ATTR_NORMAL)    in vec3 aNormal;
layout(location = ATTR_BINORMAL)  in vec3 aBinormal;
layout(location = ATTR_TANGENT)   in vec3 aTangent;
layout(location = ATTR_TEXCOORDS) in vec2 aTextureCoordinates;

uniform mat4 model;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vTexCoords;
out mat3 vTBN;

void main()
{
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 linear = mat3(model);
    vWorldPos  = world.xyz;
    vNormal    = linear * aNormal;
    vTBN       = linear * mat3(aTangent, aBinormal, aNormal);
    vTexCoords = aTextureCoordinates;
    gl_Position = Camera.projection * Camera.view * world;
}
