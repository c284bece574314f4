#version 330 core
#include "common/attributes.glsl"
#include "common/camera.glsl"
#include "common/lightning.glsl"
// Tangent-space normal mapping: hands on point light 0, the eye and the
// fragment in the surface's tangent space. The binormal attribute serves as
// the tangent.

layout(location = ATTR_POSITION)  in vec3 aPosition;
layout(location = ATTR_NORMAL)    in vec3 aNormal;
layout(location = ATTR_BINORMAL)  in vec3 aBinormal;
layout(location = ATTR_TEXCOORDS) in vec2 aTextureCoordinates;

uniform mat4 model;

out vec2 vTexCoords;
out vec3 vTangentLightPos;
out vec3 vTangentViewPos;
out vec3 vTangentFragPos;

void main()
{
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 normalMatrix = transpose(inverse(mat3(model)));
    vec3 T = normalize(normalMatrix * aBinormal);
    vec3 N = normalize(normalMatrix * aNormal);
    T = normalize(T - dot(T, N) * N);
    vec3 B = cross(N, T);
    mat3 worldToTangent = transpose(mat3(T, B, N));

    vTexCoords       = aTextureCoordinates;
    vTangentLightPos = worldToTangent * Lights.pointLight[0].position.xyz;
    vTangentViewPos  = worldToTangent * Camera.viewposition;
    vTangentFragPos  = worldToTangent * world.xyz;
    gl_Position = Camera.projection * Camera.view * world;
}
