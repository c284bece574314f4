// Textured per-vertex Phong lighting with the shadow of the shadow-casting light.
// Opaque.
uniform sampler2D s_texture;
uniform sampler2D textureChannel5;
uniform vec2 textureSize5;
uniform float bias;

varying vec3 v_diffuse;
varying vec3 v_specular;
varying vec2 v_texCoord;
varying vec4 v_shadowCoord;
varying float v_lightDot;

// 3 x 3 percentage-closer filter over the shadow map (textureChannel5, one texel =
// 1 / textureSize5.x). The sum starts at 1; every lit sample adds 1 and every shadowed
// one 0.1; the sum over 9 is the factor (a fully lit fragment gets 10/9).
float shadowFactor()
{
    if (v_shadowCoord.w <= 0.0)
        return 10.0 / 9.0;   // behind the light: nothing can shadow it
    vec3 projected = v_shadowCoord.xyz / v_shadowCoord.w * 0.5 + 0.5;
    float texel = textureSize5.x > 0.0 ? 1.0 / textureSize5.x : 0.0;
    float slopeBias = max(bias * (1.0 - v_lightDot), bias);
    float sum = 1.0;
    for (int x = -1; x <= 1; x++)
    {
        for (int y = -1; y <= 1; y++)
        {
            vec2 offset = vec2(float(x), float(y)) * texel;
            float closest = texture2D(textureChannel5, projected.xy + offset).r;
            sum += projected.z - slopeBias > closest ? 0.1 : 1.0;
        }
    }
    return sum / 9.0;
}

void main()
{
    float shadow = shadowFactor();
    vec3 texel = texture2D(s_texture, v_texCoord).rgb;
    gl_FragColor = vec4(v_diffuse * texel * shadow + v_specular * shadow, 1.0);
}
