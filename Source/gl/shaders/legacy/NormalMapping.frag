// Normal mapping per fragment: the normal map (textureChannel3) is unpacked to
// [-1, 1], its slope scaled by bump strength x 5 and carried through the tangent frame;
// the colour map (textureChannel1) is lit by the Lambert term, plus Phong specular with
// the material shininess and the emissive colour.
uniform sampler2D textureChannel1;
uniform sampler2D textureChannel3;
uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[4];
uniform mat4 lightColorMatrix[4];

varying vec3 v_position;
varying vec3 v_normal;
varying vec3 v_tangent;
varying vec3 v_binormal;
varying vec2 v_texCoord;

// normalize() of a zero vector is NaN; degenerate input takes the fallback instead.
vec3 safeNormalize(vec3 v, vec3 fallback)
{
    float len = length(v);
    return len > 0.0 ? v / len : fallback;
}

void main()
{
    vec3 vertexNormal = safeNormalize(v_normal, vec3(0.0, 0.0, 1.0));
    vec3 mapped = texture2D(textureChannel3, v_texCoord).xyz * 2.0 - 1.0;
    mapped.xy *= materialDataMat[3].w * 5.0;
    vec3 normal = safeNormalize(mat3(v_tangent, v_binormal, vertexNormal) * mapped, vertexNormal);

    vec3 l = safeNormalize(lightDataMatrix[0][0].xyz - v_position, normal);
    vec3 v = safeNormalize(-v_position, normal);
    float lambert = max(dot(normal, l), 0.0);
    float rv = max(dot(reflect(-l, normal), v), 0.0);
    float shine = (lambert > 0.0 && rv > 0.0) ? pow(rv, materialDataMat[3].x) : 0.0;

    vec4 texel = texture2D(textureChannel1, v_texCoord);
    vec3 specular = materialDataMat[1].rgb * lightColorMatrix[0][2].rgb * shine;
    gl_FragColor = vec4(texel.rgb * lambert + specular + materialDataMat[2].rgb, texel.a);
}
