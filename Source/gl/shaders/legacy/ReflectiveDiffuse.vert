// Per-vertex Phong colour (material shininess) and the world-space reflection
// direction for the environment cube map.
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;

uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;
uniform mat4 invViewMat;

varying vec4 v_color;
varying vec2 v_texCoord;
varying vec3 v_reflect;

uniform mat4 materialDataMat;
uniform mat4 lightDataMatrix[4];
uniform mat4 lightColorMatrix[4];

// GLSL 1.10 has no mat3(mat4) constructor.
mat3 upper3x3(mat4 m)
{
    return mat3(m[0].xyz, m[1].xyz, m[2].xyz);
}

// normalize() of a zero vector is NaN; degenerate input takes the fallback instead.
vec3 safeNormalize(vec3 v, vec3 fallback)
{
    float len = length(v);
    return len > 0.0 ? v / len : fallback;
}

// Phong model of the first light, in view space (eye at the origin). The light data
// matrix holds the light position in column 0 and (constant, linear, quadratic,
// strength) in column 1; the colour matrix the diffuse colour in column 1 and the
// specular colour in column 2. Emissive is left to the caller.
void phong(vec3 position, vec3 normal, float exponent, out vec3 diffuse, out vec3 specular)
{
    vec3 toLight = lightDataMatrix[0][0].xyz - position;
    vec4 terms = lightDataMatrix[0][1];
    float d = length(toLight);
    vec3 l = safeNormalize(toLight, normal);
    // with no light uploaded every term is zero: that must give darkness, not a division by zero
    float falloff = max((terms.z * d + terms.y) * d + terms.x, 0.0001);
    float attenuation = materialDataMat[3].y * terms.w / falloff;
    float lambert = max(dot(normal, l), 0.0);
    vec3 v = safeNormalize(-position, normal);
    float rv = max(dot(reflect(-l, normal), v), 0.0);
    float shine = (lambert > 0.0 && rv > 0.0) ? pow(rv, exponent) : 0.0;
    diffuse = lambert * lightColorMatrix[0][1].rgb * attenuation * materialDataMat[0].rgb;
    specular = materialDataMat[1].rgb * lightColorMatrix[0][2].rgb * attenuation * shine;
}

void main()
{
    vec4 position = vec4(a_position, 1.0);
    vec3 viewPosition = (modelviewMat * position).xyz;
    vec3 normal = safeNormalize(upper3x3(modelviewMat) * a_normal, vec3(0.0, 0.0, 1.0));
    vec3 diffuse;
    vec3 specular;
    phong(viewPosition, normal, materialDataMat[3].x, diffuse, specular);
    v_color = vec4(diffuse + specular + materialDataMat[2].rgb, materialDataMat[0].a);
    v_texCoord = a_texCoord;
    // the inverse view carries no translation, so it only turns the direction back to world axes
    vec3 incident = safeNormalize(viewPosition, vec3(0.0, 0.0, -1.0));
    v_reflect = (invViewMat * vec4(reflect(incident, normal), 0.0)).xyz;
    gl_Position = modelviewprojectionMat * position;
}
