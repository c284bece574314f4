// Loading screen: the texture centred at its own size (textureSize0 pixels) over
// black, and a 32-pixel bar along the bottom filled to iProgress of the width. The bar
// pulses with the running time and is shaded across its height.
uniform sampler2D s_texture;
uniform vec2 iResolution;
uniform vec2 textureSize0;
uniform float iProgress;
uniform float iGlobalTime;

void main()
{
    const float barHeight = 32.0;
    vec2 pixel = gl_FragCoord.xy;
    vec3 colour = vec3(0.0);
    vec2 inside = pixel - 0.5 * (iResolution - textureSize0);
    if (textureSize0.x > 0.0 && textureSize0.y > 0.0
        && all(greaterThanEqual(inside, vec2(0.0))) && all(lessThan(inside, textureSize0)))
        colour = texture2D(s_texture, inside / textureSize0).rgb;

    if (pixel.y < barHeight && pixel.x < iProgress * iResolution.x)
    {
        float pulse = clamp(abs(sin(0.01 * iGlobalTime)), 0.5, 1.0);
        colour = vec3(0.58, 0.0, 0.37) * pulse * tan(pixel.y / barHeight);
    }
    gl_FragColor = vec4(colour, 1.0);
}
