// Horizontal 9-tap Gaussian blur, one tap every 2/512 of the texture width.
uniform sampler2D s_texture;

varying vec2 v_texCoord;

void main()
{
    const float stepU = 2.0 / 512.0;
    vec3 sum = texture2D(s_texture, v_texCoord).rgb * 0.2270270270;
    sum += (texture2D(s_texture, v_texCoord + vec2(1.0 * stepU, 0.0)).rgb
          + texture2D(s_texture, v_texCoord - vec2(1.0 * stepU, 0.0)).rgb) * 0.1945945946;
    sum += (texture2D(s_texture, v_texCoord + vec2(2.0 * stepU, 0.0)).rgb
          + texture2D(s_texture, v_texCoord - vec2(2.0 * stepU, 0.0)).rgb) * 0.1216216216;
    sum += (texture2D(s_texture, v_texCoord + vec2(3.0 * stepU, 0.0)).rgb
          + texture2D(s_texture, v_texCoord - vec2(3.0 * stepU, 0.0)).rgb) * 0.0540540541;
    sum += (texture2D(s_texture, v_texCoord + vec2(4.0 * stepU, 0.0)).rgb
          + texture2D(s_texture, v_texCoord - vec2(4.0 * stepU, 0.0)).rgb) * 0.0162162162;
    gl_FragColor = vec4(sum, 1.0);
}
