#version 120
// Four-bone skinning over a palette of 65 bones. Each vertex is the weighted sum of
// boneMatrices[i] x bonePoseMatrices[i] x position; normal, tangent and binormal take
// the upper 3x3 parts. boneRootMatrix places the skin before the model-view and
// projection. One vertex stage serves every skinned program, so it hands on what each
// of their fragment stages reads: texture coordinates, the view-space position and
// tangent frame, the per-vertex Phong colour (also split into diffuse and specular)
// and the position in the shadow-casting light's clip space.
#define NBONES 65

attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
attribute vec4 a_boneIndices;
attribute vec4 a_boneWeights;
attribute vec3 a_tangent;
attribute vec3 a_binormal;

uniform mat4 boneMatrices[NBONES];
uniform mat4 bonePoseMatrices[NBONES];
uniform mat4 boneRootMatrix;
uniform mat4 modelviewprojectionMat;
uniform mat4 modelviewMat;
uniform mat4 modelMat;
uniform mat4 lightSpaceMatrix;

varying vec2 v_texCoord;
varying vec3 v_position;
varying vec3 v_normal;
varying vec3 v_tangent;
varying vec3 v_binormal;
varying vec4 v_color;
varying vec3 v_diffuse;
varying vec3 v_specular;
varying vec4 v_shadowCoord;
varying float v_lightDot;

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
    vec4 skinned = vec4(0.0);
    vec3 normal = vec3(0.0);
    vec3 tangent = vec3(0.0);
    vec3 binormal = vec3(0.0);
    for (int k = 0; k < 4; k++)
    {
        // an index past the palette would read outside the uniform array
        int bone = int(clamp(a_boneIndices[k], 0.0, float(NBONES - 1)));
        mat4 transform = boneMatrices[bone] * bonePoseMatrices[bone];
        float weight = a_boneWeights[k];
        mat3 rotation = upper3x3(transform);
        skinned += transform * position * weight;
        normal += rotation * a_normal * weight;
        tangent += rotation * a_tangent * weight;
        binormal += rotation * a_binormal * weight;
    }
    vec4 placed = boneRootMatrix * skinned;
    mat3 toView = upper3x3(modelviewMat) * upper3x3(boneRootMatrix);

    v_position = (modelviewMat * placed).xyz;
    v_normal = safeNormalize(toView * normal, vec3(0.0, 0.0, 1.0));
    v_tangent = toView * tangent;
    v_binormal = toView * binormal;
    v_texCoord = a_texCoord;

    phong(v_position, v_normal, materialDataMat[3].x, v_diffuse, v_specular);
    v_color = vec4(v_diffuse + v_specular + materialDataMat[2].rgb, materialDataMat[0].a);
    v_lightDot = dot(v_normal, safeNormalize(lightDataMatrix[0][0].xyz - v_position, v_normal));
    v_shadowCoord = lightSpaceMatrix * modelMat * placed;

    gl_Position = modelviewprojectionMat * placed;
}
