#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
// Textured surfaces: texture coordinates through "texturematrix" (sprite
// cells), light-map coordinates from the first two components of the colour
// attribute.

layout(location = ATTR_POSITION)  in vec3 aPosition;
layout(location = ATTR_NORMAL)    in vec3 aNormal;
layout(location = ATTR_TEXCOORDS) in vec2 aTextureCoordinates;
layout(location = ATTR_COLOR)     in vec2 lightmap;

uniform mat4 model;
uniform mat4 texturematrix;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vTexCoords;
out vec2 vLightmapCoords;

void main()
{
    vec4 world = model * vec4(aPosition, 1.0);
    vWorldPos       = world.xyz;
    vNormal         = transpose(inverse(mat3(model))) * aNormal;
    vTexCoords      = (texturematrix * vec4(aTextureCoordinates, 0.0, 1.0)).xy;
    vLightmapCoords = lightmap;
    gl_Position = Camera.projection * Camera.view * world;
}
