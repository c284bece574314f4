// The texture multiplied component-wise by the opacity map.
uniform sampler2D s_texture;
uniform sampler2D textureChannel6;

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(s_texture, v_texCoord) * texture2D(textureChannel6, v_texCoord);
}
