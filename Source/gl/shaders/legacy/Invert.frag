// Negative image, opaque.
uniform sampler2D s_texture;

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(1.0 - texture2D(s_texture, v_texCoord).rgb, 1.0);
}
