#version 330 core
#include "common/attributes.glsl"
#include "common/skinning.glsl"
// Skinned mesh into the directional light's depth map.

layout(location = ATTR_POSITION)     in vec3 aPosition;
layout(location = ATTR_BONE_INDICES) in vec4 a_boneIndices;
layout(location = ATTR_BONE_WEIGHTS) in vec4 a_boneWeights;

uniform mat4 dirlightSpaceMatrix;

void main()
{
    vec4 skinned = skinMatrix(a_boneIndices, a_boneWeights) * vec4(aPosition, 1.0);
    gl_Position = dirlightSpaceMatrix * skinned;
}
