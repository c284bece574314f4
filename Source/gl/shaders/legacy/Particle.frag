// Particle sprite: the texture with its alpha faded by the particle's remaining life.
uniform sampler2D s_texture;

varying vec2 v_texCoord;
varying float v_fade;

void main()
{
    vec4 colour = texture2D(s_texture, v_texCoord);
    colour.a *= v_fade;
    if (colour.a < 0.1)
        discard;
    gl_FragColor = colour;
}
