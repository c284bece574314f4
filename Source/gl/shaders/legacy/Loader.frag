// The loading screen: a bar along the bottom 6 % of the window filled to
// `percent` of its width, shaded across its height and pulsing with
// fGlobalTime between half and full brightness; the picture in the centre
// quarter; transparent black elsewhere. Coordinates are window fractions with
// the origin at the bottom left.
uniform sampler2D s_texture;
uniform vec2 iResolution;
uniform float fGlobalTime;
uniform float percent;
uniform vec3 barcolor;

varying vec2 v_texCoord;

void main()
{
    const float barHeight = 0.06;
    vec2 c = gl_FragCoord.xy / iResolution;
    if (c.y < barHeight && c.x < percent)
    {
        float pulse = abs(sin(fGlobalTime / 10.0)) * 0.5 + 0.5;
        gl_FragColor = vec4(barcolor * sin(c.y / (barHeight / 4.0)) * pulse, 1.0);
    }
    else if (c.x > 0.25 && c.x < 0.75 && c.y > 0.25 && c.y < 0.75)
        gl_FragColor = texture2D(s_texture, vec2(c.x * 2.0 + 0.5, c.y * 2.0 + 0.5));
    else
        gl_FragColor = vec4(0.0);
}
