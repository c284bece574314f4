#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
// Plain transform: clip = P V M position.

layout(location = ATTR_POSITION) in vec3 aPosition;

uniform mat4 model;

void main()
{
    gl_Position = Camera.projection * Camera.view * model * vec4(aPosition, 1.0);
}
