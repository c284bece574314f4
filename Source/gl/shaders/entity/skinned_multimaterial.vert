#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
#include "common/skinning.glsl"
#include "common/material.glsl"
// Skinned mesh with two material slots: slot 0 samples the plain texture
// coordinates, slot 1 the coordinates through its ".matrix".

layout(location = ATTR_POSITION)     in vec3 aPosition;
layout(location = ATTR_TEXCOORDS)    in vec2 aTextureCoordinates;
layout(location = ATTR_BONE_INDICES) in vec4 a_boneIndices;
layout(location = ATTR_BONE_WEIGHTS) in vec4 a_boneWeights;
layout(location = ATTR_MATERIAL_ID)  in float aMaterialId;
layout(location = ATTR_TEXCOORDS2)   in vec2 aTextureCoordinates2;   // declared, not read

uniform MaterialSlot material[2];

out vec3 vWorldPos;
out vec2 vTexCoords;
out vec2 vTexCoords1;
flat out int vMaterialId;

void main()
{
    vec4 skinned = skinMatrix(a_boneIndices, a_boneWeights) * vec4(aPosition, 1.0);
    vWorldPos   = skinned.xyz;
    vTexCoords  = aTextureCoordinates;
    vTexCoords1 = (material[1].matrix * vec4(aTextureCoordinates, 0.0, 1.0)).xy;
    vMaterialId = int(aMaterialId);
    gl_Position = Camera.projection * Camera.view * skinned;
}
