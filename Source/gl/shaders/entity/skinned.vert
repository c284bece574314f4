#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
#include "common/skinning.glsl"
// Bone-skinned surfaces. The bones place the mesh in the world; normals and
// the tangent basis take the bone rotation, then "transposeinversemodel".
// The tangent basis feeds the PBR and specular-glossiness stages.

layout(location = ATTR_POSITION)     in vec3 aPosition;
layout(location = ATTR_NORMAL)       in vec3 aNormal;
layout(location = ATTR_BINORMAL)     in vec3 aBinormal;
layout(location = ATTR_TANGENT)      in vec3 aTangent;
layout(location = ATTR_TEXCOORDS)    in vec2 aTextureCoordinates;
layout(location = ATTR_BONE_INDICES) in vec4 a_boneIndices;
layout(location = ATTR_BONE_WEIGHTS) in vec4 a_boneWeights;

uniform mat4 transposeinversemodel;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vTexCoords;
out mat3 vTBN;

void main()
{
    mat4 skin = skinMatrix(a_boneIndices, a_boneWeights);
    vec4 skinned = skin * vec4(aPosition, 1.0);
    mat3 skinRotation = mat3(skin);

    vWorldPos  = skinned.xyz;
    vNormal    = (transposeinversemodel * vec4(skinRotation * aNormal, 0.0)).xyz;
    vTBN       = mat3(transposeinversemodel) * skinRotation * mat3(aTangent, aBinormal, aNormal);
    vTexCoords = aTextureCoordinates;
    gl_Position = Camera.projection * Camera.view * skinned;
}
