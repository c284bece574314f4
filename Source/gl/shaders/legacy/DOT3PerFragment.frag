// Textured Blinn-Phong per fragment from the first light. The point-light
// attenuation scales the diffuse term twice (this program's darker falloff).
uniform sampler2D s_texture;
uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[4];
uniform mat4 lightColorMatrix[4];

varying vec3 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;

// normalize() of a zero vector is NaN; degenerate input takes the fallback instead.
vec3 safeNormalize(vec3 v, vec3 fallback)
{
    float len = length(v);
    return len > 0.0 ? v / len : fallback;
}

void main()
{
    vec3 normal = safeNormalize(v_normal, vec3(0.0, 0.0, 1.0));
    vec3 toLight = lightDataMatrix[0][0].xyz - v_position;
    vec4 terms = lightDataMatrix[0][1];   // constant, linear, quadratic, strength
    float d = length(toLight);
    float falloff = max((terms.z * d + terms.y) * d + terms.x, 0.0001);
    float attenuation = materialDataMat[3].y * terms.w / falloff;

    vec3 l = safeNormalize(toLight, normal);
    vec3 v = safeNormalize(-v_position, normal);
    vec3 halfway = safeNormalize(l + v, normal);
    float lambert = max(dot(normal, l), 0.0);
    float nh = max(dot(normal, halfway), 0.0);
    float shine = (lambert > 0.0 && nh > 0.0) ? pow(nh, materialDataMat[3].x) : 0.0;

    vec4 texel = texture2D(s_texture, v_texCoord);
    vec3 diffuse = materialDataMat[0].rgb * texel.rgb * lambert * attenuation * attenuation;
    vec3 specular = materialDataMat[1].rgb * lightColorMatrix[0][2].rgb * shine;
    gl_FragColor = vec4(diffuse + specular + materialDataMat[2].rgb, materialDataMat[0].a * texel.a);
}
