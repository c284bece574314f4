// The colour lit per vertex, times a blend of two textures by "interpolator".
uniform sampler2D s_texture;
uniform sampler2D textureChannel1;
uniform float interpolator;

varying vec4 v_color;
varying vec2 v_texCoord;

void main()
{
    vec4 texel = mix(texture2D(s_texture, v_texCoord), texture2D(textureChannel1, v_texCoord), interpolator);
    gl_FragColor = v_color * texel;
}
