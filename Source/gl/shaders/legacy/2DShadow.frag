// Box shadow: the material diffuse colour fading to transparent along u, starting at
// "gradient_factor". A factor of 1 or more (spread at least the blur) gives a hard
// edge at u = 1, since smoothstep needs its lower edge below the upper one.
uniform mat4 materialDataMat;
uniform float gradient_factor;

varying vec2 v_texCoord;

void main()
{
    float fade = gradient_factor < 1.0 ? smoothstep(gradient_factor, 1.0, v_texCoord.x)
                                       : step(1.0, v_texCoord.x);
    vec4 colour = materialDataMat[0];
    gl_FragColor = mix(colour, vec4(colour.rgb, 0.0), fade);
}
