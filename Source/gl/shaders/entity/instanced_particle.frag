#version 400 core
// A point sprite turned about its centre by its direction of motion plus
// the generator's angle offset (radians).

uniform sampler2D s_texture;
uniform mat4 materialDataMat;
uniform mat4 texturematrix;
uniform float angleOffset;

in vec4 Color;
in float rotation;

out vec4 outColor;

void main()
{
    vec2 p = gl_PointCoord - vec2(0.5, 0.5);
    float theta = rotation + angleOffset;
    vec2 q = vec2(p.x * cos(theta) - p.y * sin(theta), p.x * sin(theta) + p.y * cos(theta)) + vec2(0.5, 0.5);
    vec2 coordinates = (texturematrix * vec4(q, 0.0, 1.0)).xy;
    vec4 surface = texture(s_texture, coordinates) * Color;
    if (surface.a < 0.02)
        discard;
    outColor = surface;
}
