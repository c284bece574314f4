// Morphing: twelve target offsets added to the rest position, weighted by the twelve
// channel values packed four to a uniform. The normal is not morphed. The outputs
// serve the textured, the per-vertex lit and the per-fragment lit fragment stages.
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
attribute vec3 a_positionMorph1;
attribute vec3 a_positionMorph2;
attribute vec3 a_positionMorph3;
attribute vec3 a_positionMorph4;
attribute vec3 a_positionMorph5;
attribute vec3 a_positionMorph6;
attribute vec3 a_positionMorph7;
attribute vec3 a_positionMorph8;
attribute vec3 a_positionMorph9;
attribute vec3 a_positionMorph10;
attribute vec3 a_positionMorph11;
attribute vec3 a_positionMorph12;

uniform vec4 channelsMorph;
uniform vec4 channelsMorph2;
uniform vec4 channelsMorph3;
uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;

varying vec2 v_texCoord;
varying vec3 v_position;
varying vec3 v_normal;
varying vec4 v_color;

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
    vec3 morphed = a_position
        + a_positionMorph1 * channelsMorph.x + a_positionMorph2 * channelsMorph.y
        + a_positionMorph3 * channelsMorph.z + a_positionMorph4 * channelsMorph.w
        + a_positionMorph5 * channelsMorph2.x + a_positionMorph6 * channelsMorph2.y
        + a_positionMorph7 * channelsMorph2.z + a_positionMorph8 * channelsMorph2.w
        + a_positionMorph9 * channelsMorph3.x + a_positionMorph10 * channelsMorph3.y
        + a_positionMorph11 * channelsMorph3.z + a_positionMorph12 * channelsMorph3.w;
    vec4 position = vec4(morphed, 1.0);
    v_position = (modelviewMat * position).xyz;
    v_normal = safeNormalize(upper3x3(modelviewMat) * a_normal, vec3(0.0, 0.0, 1.0));
    vec3 diffuse;
    vec3 specular;
    phong(v_position, v_normal, materialDataMat[3].x, diffuse, specular);
    v_color = vec4(diffuse + specular + materialDataMat[2].rgb, materialDataMat[0].a);
    v_texCoord = a_texCoord;
    gl_Position = modelviewprojectionMat * position;
}
