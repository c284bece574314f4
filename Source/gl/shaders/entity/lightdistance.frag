#version 330 core
// Point-light distance maps: the depth written is the distance to the light
// as a share of "far_plane"; no colour.

uniform vec3 lightPos;
uniform float far_plane;

in vec4 vFragPos;

void main()
{
    gl_FragDepth = length(vFragPos.xyz - lightPos) / far_plane;
}
