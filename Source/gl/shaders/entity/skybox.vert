#version 330 core
#include "common/attributes.glsl"
// The sky: the full-screen quad put on the far plane (z = w), looking up the
// cube map in the world direction of each pixel. View and projection are
// plain uniforms here, set by the camera when it draws its sky.

layout(location = ATTR_POSITION)  in vec3 aPosition;
layout(location = ATTR_TEXCOORDS) in vec2 aTextureCoordinates;

uniform mat4 view;
uniform mat4 projection;

out vec3 vDirection;

void main()
{
    vec4 clip = vec4(aPosition, 1.0).xyww;
    vDirection = (mat4(inverse(mat3(view))) * inverse(projection) * clip).xyz;
    gl_Position = clip;
}
