#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
// Glyph quads: plain transform, texture coordinates as they come.

layout(location = ATTR_POSITION)  in vec3 aPosition;
layout(location = ATTR_TEXCOORDS) in vec2 aTextureCoordinates;

uniform mat4 model;

out vec3 vWorldPos;
out vec2 vTexCoords;

void main()
{
    vec4 world = model * vec4(aPosition, 1.0);
    vWorldPos  = world.xyz;
    vTexCoords = aTextureCoordinates;
    gl_Position = Camera.projection * Camera.view * world;
}
