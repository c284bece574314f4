// The texture mixed with the environment reflection; the reflectivity is one minus
// the red channel of textureChannel4.
uniform sampler2D s_texture;
uniform sampler2D textureChannel4;
uniform samplerCube textureChannel10;

varying vec2 v_texCoord;
varying vec3 v_reflect;

void main()
{
    vec4 texel = texture2D(s_texture, v_texCoord);
    vec3 reflection = textureCube(textureChannel10, v_reflect).rgb;
    float reflectivity = 1.0 - texture2D(textureChannel4, v_texCoord).r;
    gl_FragColor = vec4(mix(texel.rgb, reflection, reflectivity), texel.a);
}
