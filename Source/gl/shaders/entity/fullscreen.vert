#version 330 core
#include "common/attributes.glsl"
// Full-screen quad already in clip space: no transform.

layout(location = ATTR_POSITION)  in vec3 aPosition;
layout(location = ATTR_TEXCOORDS) in vec2 aTextureCoordinates;

out vec3 vPosition;
out vec2 vTexCoords;

void main()
{
    vPosition  = aPosition;
    vTexCoords = aTextureCoordinates;
    gl_Position = vec4(aPosition.x, aPosition.y, 0.0, 1.0);
}
