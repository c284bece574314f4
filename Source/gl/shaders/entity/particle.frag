#version 330 core
// A point sprite: the cell of the sprite sheet, tinted, faint texels cut.

uniform sampler2D s_texture;
uniform mat4 materialDataMat;
uniform mat4 texturematrix;

in vec4 Color;

out vec4 FragColor;

void main()
{
    vec2 coordinates = (texturematrix * vec4(gl_PointCoord, 0.0, 1.0)).xy;
    vec4 surface = texture(s_texture, coordinates);
    if (surface.a < 0.25)
        discard;
    FragColor = surface * Color;
}
