#version 330 core
#include "common/attributes.glsl"
// As the lit vertex stage, plus the position in the directional light's clip
// space for the shadow test. View and projection are plain uniforms here.

layout(location = ATTR_POSITION)  in vec3 aPosition;
layout(location = ATTR_NORMAL)    in vec3 aNormal;
layout(location = ATTR_TEXCOORDS) in vec2 aTextureCoordinates;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform mat4 dirlightSpaceMatrix;

out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vTexCoords;
out vec4 vLightSpacePos;

void main()
{
    vec4 world = model * vec4(aPosition, 1.0);
    vWorldPos      = world.xyz;
    vNormal        = transpose(inverse(mat3(model))) * aNormal;
    vTexCoords     = aTextureCoordinates;
    vLightSpacePos = dirlightSpaceMatrix * world;
    gl_Position = projection * view * world;
}
