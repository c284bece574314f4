// Loading screen: the texture in a centred square of side textureSize5.x pixels over
// black, and a 20-pixel ring around that square that grows from the bottom up both
// sides to iProgress x 180 degrees. The ring pulses with the running time and gets
// brighter towards its outer edge.
uniform sampler2D s_texture;
uniform vec2 iResolution;
uniform vec2 textureSize5;
uniform float iProgress;
uniform float iGlobalTime;

void main()
{
    const float ringWidth = 20.0;
    vec2 fromCentre = gl_FragCoord.xy - 0.5 * iResolution;
    float side = textureSize5.x;
    float halfSide = 0.5 * side;
    vec3 colour = vec3(0.0);
    if (side > 0.0 && abs(fromCentre.x) < halfSide && abs(fromCentre.y) < halfSide)
        colour = texture2D(s_texture, fromCentre / side + 0.5).rgb;

    float radius = length(fromCentre);
    float outward = (radius - halfSide) / ringWidth;
    if (outward >= 0.0 && outward <= 1.0)
    {
        // 0 degrees straight below the centre, 180 straight above, the same on both sides
        float angle = degrees(acos(clamp(-fromCentre.y / max(radius, 0.0001), -1.0, 1.0)));
        if (angle <= iProgress * 180.0)
        {
            float brightness = 0.3 + 0.7 * abs(sin(0.01 * iGlobalTime));
            colour += vec3(brightness * outward);
        }
    }
    gl_FragColor = vec4(colour, 1.0);
}
