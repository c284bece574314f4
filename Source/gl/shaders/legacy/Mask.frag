// The texture, kept only where the mask's red channel is below one half.
uniform sampler2D s_texture;
uniform sampler2D textureChannel6;

varying vec2 v_texCoord;

void main()
{
    if (texture2D(textureChannel6, v_texCoord).r >= 0.5)
        discard;
    gl_FragColor = texture2D(s_texture, v_texCoord);
}
