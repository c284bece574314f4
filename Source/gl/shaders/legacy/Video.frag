// Planar YUV to RGB: luma and the two chroma planes each in the red channel of its
// own texture.
uniform sampler2D textureChannel1;
uniform sampler2D textureChannel2;
uniform sampler2D textureChannel3;

varying vec2 v_texCoord;

void main()
{
    float y = texture2D(textureChannel1, v_texCoord).r;
    float u = texture2D(textureChannel2, v_texCoord).r - 0.5;
    float v = texture2D(textureChannel3, v_texCoord).r - 0.5;
    gl_FragColor = vec4(y + 1.402 * v,
                        y - 0.344136 * u - 0.714136 * v,
                        y + 1.773 * u,
                        1.0);
}
