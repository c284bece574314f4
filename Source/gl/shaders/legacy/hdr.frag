// Exposure tone mapping, then the "gamma" power, opaque.
uniform sampler2D s_texture;
uniform float exposure;
uniform float gamma;

varying vec2 v_texCoord;

void main()
{
    vec3 mapped = 1.0 - exp(-texture2D(s_texture, v_texCoord).rgb * exposure);
    gl_FragColor = vec4(pow(mapped, vec3(gamma)), 1.0);
}
