#version 330 core
#include "common/attributes.glsl"
// A flat background: the full-screen quad as it stands, texture coordinates
// passed on.

layout(location = ATTR_POSITION)  in vec3 aPosition;
layout(location = ATTR_TEXCOORDS) in vec2 aTextureCoordinates;

out vec2 vTexCoords;

void main()
{
    vTexCoords = aTextureCoordinates;
    gl_Position = vec4(aPosition.x, aPosition.y, 0.0, 1.0);
}
