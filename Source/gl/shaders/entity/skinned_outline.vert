#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
#include "common/skinning.glsl"
// Outline shell of a skinned mesh: the skinned surface pushed out along its
// (unnormalised) normal by "outlineWidth".

layout(location = ATTR_POSITION)     in vec3 aPosition;
layout(location = ATTR_NORMAL)       in vec3 aNormal;
layout(location = ATTR_TEXCOORDS)    in vec2 aTextureCoordinates;
layout(location = ATTR_BONE_INDICES) in vec4 a_boneIndices;
layout(location = ATTR_BONE_WEIGHTS) in vec4 a_boneWeights;

uniform mat4 transposeinversemodel;
uniform float outlineWidth;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vTexCoords;

void main()
{
    mat4 skin = skinMatrix(a_boneIndices, a_boneWeights);
    vec4 skinned = skin * vec4(aPosition, 1.0);
    vec3 normal = (transposeinversemodel * vec4(mat3(skin) * aNormal, 0.0)).xyz;
    vec3 shell = skinned.xyz + normal * outlineWidth;

    vWorldPos  = shell;
    vNormal    = normal;
    vTexCoords = aTextureCoordinates;
    gl_Position = Camera.projection * Camera.view * vec4(shell, 1.0);
}
