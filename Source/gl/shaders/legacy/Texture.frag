// The texture; its alpha scaled by the material opacity and intensity factor. Cut-out
// transparency: fragments whose alpha ends below one half are discarded.
uniform sampler2D s_texture;
uniform mat4 materialDataMat;

varying vec2 v_texCoord;

void main()
{
    vec4 colour = texture2D(s_texture, v_texCoord);
    colour.a *= materialDataMat[0].a * materialDataMat[3].y;
    if (colour.a < 0.5)
        discard;
    gl_FragColor = colour;
}
