// The colour lit per vertex, times the texture.
uniform sampler2D s_texture;

varying vec4 v_color;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_color * texture2D(s_texture, v_texCoord);
}
