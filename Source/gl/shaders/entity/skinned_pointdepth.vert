#version 330 core
#include "common/attributes.glsl"
#include "common/skinning.glsl"
// Skinned mesh into one face of a point light's distance cube.

layout(location = ATTR_POSITION)     in vec3 aPosition;
layout(location = ATTR_BONE_INDICES) in vec4 a_boneIndices;
layout(location = ATTR_BONE_WEIGHTS) in vec4 a_boneWeights;

uniform mat4 shadowMat;

out vec4 vFragPos;

void main()
{
    vFragPos = skinMatrix(a_boneIndices, a_boneWeights) * vec4(aPosition, 1.0);
    gl_Position = shadowMat * vFragPos;
}
