#version 330 core
#include "common/attributes.glsl"
// The post-processes' full-screen stage: the screen plane's corners are
// already clip-space corners.

layout(location = ATTR_POSITION)  in vec3 aPosition;
layout(location = ATTR_TEXCOORDS) in vec2 aTextureCoordinates;

out vec3 Position;
out vec2 TextureCoordinates;

void main()
{
    Position = aPosition;
    TextureCoordinates = aTextureCoordinates;
    gl_Position = vec4(aPosition.x, aPosition.y, 0.0, 1.0);
}
