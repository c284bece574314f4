#version 330 core
#include "common/attributes.glsl"
#include "common/material.glsl"
#include "common/material_slots.glsl"
// Multi-material meshes: each vertex names its material slot; its texture
// coordinates go through that slot's ".matrix". View and projection are plain
// uniforms here.

layout(location = ATTR_POSITION)    in vec3 aPosition;
layout(location = ATTR_NORMAL)      in vec3 aNormal;
layout(location = ATTR_TEXCOORDS)   in vec2 aTextureCoordinates;
layout(location = ATTR_LIGHTMAP)    in vec2 lightmap;
layout(location = ATTR_MATERIAL_ID) in float aMaterialId;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vTexCoords;
out vec2 vLightmapCoords;
flat out int vMaterialId;

void main()
{
    int slot = int(aMaterialId);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorldPos       = world.xyz;
    vNormal         = transpose(inverse(mat3(model))) * aNormal;
    vTexCoords      = (slotMatrix(slot) * vec4(aTextureCoordinates, 0.0, 1.0)).xy;
    vLightmapCoords = lightmap;
    vMaterialId     = slot;
    gl_Position = projection * view * world;
}
