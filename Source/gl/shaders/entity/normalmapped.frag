#version 330 core
#include "common/lightning.glsl"
#include "common/material.glsl"
// Tangent-space normal map lit by point light 0 alone, with the material's
// shininess as specular exponent.

struct Material
{
    MATERIAL_DIFFUSE
    MATERIAL_SPECULAR
    MATERIAL_NORMAL
    MATERIAL_SHININESS
};
uniform Material material;

in vec2 vTexCoords;
in vec3 vTangentLightPos;
in vec3 vTangentViewPos;
in vec3 vTangentFragPos;

out vec4 FragColor;

void main()
{
    vec3 n  = safeNormalize(texture(material.normal, vTexCoords).rgb * 2.0 - 1.0);
    vec3 Sd = texture(material.diffuse, vTexCoords).rgb;
    vec3 Ss = texture(material.specular, vTexCoords).rgb;

    vec3 toLight = vTangentLightPos - vTangentFragPos;
    vec3 v = safeNormalize(vTangentViewPos - vTangentFragPos);
    vec3 l = safeNormalize(toLight);

    float diff = max(dot(n, l), 0.0);
    float spec = specularPower(dot(v, reflect(-l, n)), material.shininess);
    float att  = pointAttenuation(Lights.pointLight[0].decay, length(toLight));

    vec3 colour = ((Lights.pointLight[0].diffuse.rgb * diff + Lights.pointLight[0].ambient.rgb) * Sd
                 + Lights.pointLight[0].specular.rgb * spec * Ss) / att;
    FragColor = vec4(colour, 1.0);
}
