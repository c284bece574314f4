#extension GL_OES_standard_derivatives : enable
// Signed-distance glyphs: the red channel stores the distance to the outline, 128/255
// on the edge, 64 steps per unit. Fill in the material diffuse colour, an outline of
// (material intensity factor x one screen pixel of distance) in the emissive colour,
// premultiplied by the resulting alpha.
uniform sampler2D s_texture;
uniform mat4 materialDataMat;

varying vec2 v_texCoord;

void main()
{
    float signedDistance = (texture2D(s_texture, v_texCoord).r - 128.0 / 255.0) * 64.0;
    // a flat distance (derivative 0) would make smoothstep's edges meet, which is undefined
    float w = max(fwidth(signedDistance), 0.0001);
    float outlineWidth = materialDataMat[3].y * w;
    float fill = smoothstep(-w, w, signedDistance);
    float outline = (1.0 - smoothstep(-w, w, abs(signedDistance) - outlineWidth)) * (1.0 - fill);
    float alpha = clamp(fill + outline, 0.0, 1.0);
    if (alpha < 0.5)
        discard;
    vec3 colour = fill * materialDataMat[0].rgb + outline * materialDataMat[2].rgb;
    gl_FragColor = vec4(colour * alpha, alpha);
}
