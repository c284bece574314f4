// Glyph coverage from the red channel, tinted with the material diffuse colour.
uniform sampler2D s_texture;
uniform mat4 materialDataMat;

varying vec2 v_texCoord;

void main()
{
    float coverage = texture2D(s_texture, v_texCoord).r;
    if (coverage <= 0.01)
        discard;
    gl_FragColor = coverage * materialDataMat[0];
}
