// The texture over the material diffuse colour: where the texture is transparent the
// background colour shows.
uniform sampler2D s_texture;
uniform mat4 materialDataMat;

varying vec2 v_texCoord;

void main()
{
    vec4 texel = texture2D(s_texture, v_texCoord);
    gl_FragColor = mix(materialDataMat[0], texel, texel.a);
}
