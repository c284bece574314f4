#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
// World position, normal and texture coordinates for the lit stage.

layout(location = ATTR_POSITION)  in vec3 aPosition;
layout(location = ATTR_NORMAL)    in vec3 aNormal;
layout(location = ATTR_TEXCOORDS) in vec2 aTextureCoordinates;

uniform mat4 model;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vTexCoords;

void main()
{
    vec4 world = model * vec4(aPosition, 1.0);
    vWorldPos  = world.xyz;
    vNormal    = transpose(inverse(mat3(model))) * aNormal;
    vTexCoords = aTextureCoordinates;
    gl_Position = Camera.projection * Camera.view * world;
}
