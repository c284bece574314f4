// Diffuse lighting per fragment from the first light. The falloff adds 1 to the
// constant term, and the Lambert term is taken against -(light position + position);
// both are this program's own forms. Opaque.
uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[4];

varying vec3 v_position;
varying vec3 v_normal;

// normalize() of a zero vector is NaN; degenerate input takes the fallback instead.
vec3 safeNormalize(vec3 v, vec3 fallback)
{
    float len = length(v);
    return len > 0.0 ? v / len : fallback;
}

void main()
{
    vec3 normal = safeNormalize(v_normal, vec3(0.0, 0.0, 1.0));
    vec3 lightPosition = lightDataMatrix[0][0].xyz;
    vec4 terms = lightDataMatrix[0][1];   // constant, linear, quadratic, strength
    vec3 toLight = lightPosition - v_position;
    float d = length(toLight);
    float falloff = max(1.0 + terms.x + terms.y * d + terms.z * d * d, 0.0001);
    float attenuation = materialDataMat[3].y * terms.w / falloff;

    float lambert = max(dot(normal, safeNormalize(-(lightPosition + v_position), normal)), 0.0);
    vec3 l = safeNormalize(toLight, normal);
    vec3 v = safeNormalize(-v_position, normal);
    float rv = max(dot(reflect(-l, normal), v), 0.0);
    float shine = rv > 0.0 ? pow(rv, materialDataMat[3].x) : 0.0;

    vec3 colour = (materialDataMat[0].rgb * lambert + materialDataMat[1].rgb * shine) * attenuation;
    gl_FragColor = vec4(colour, 1.0);
}
