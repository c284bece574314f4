#version 330 core
// An equirectangular image looked up by direction; no tone mapping.

uniform sampler2D equirectangularMap;

in vec3 WorldPos;

out vec4 FragColor;

const vec2 invAtan = vec2(0.1591, 0.3183);

void main()
{
    vec3 v = normalize(WorldPos);
    vec2 uv = vec2(atan(v.z, v.x), asin(v.y)) * invAtan + 0.5;
    FragColor = vec4(texture(equirectangularMap, uv).rgb, 1.0);
}
