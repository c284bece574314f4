#version 330 core
#include "common/camera.glsl"
#include "common/lightning.glsl"
#include "common/material.glsl"
// Phong-style lighting from the directional light, the four point lights and
// the four spot lights (those in use), specular exponent 32. The diffuse
// surface is the texture plus the material colour; texels below
// "material.cutoff" are cut out.

struct Material
{
    MATERIAL_DIFFUSE
    MATERIAL_SPECULAR
    MATERIAL_COLOR
    MATERIAL_CUTOFF
};
uniform Material material;

in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vTexCoords;

out vec4 FragColor;

void main()
{
    vec4 s = texture(material.diffuse, vTexCoords);
    if (s.a < material.cutoff)
        discard;

    vec3 Sd = s.rgb + material.color.rgb;
    vec3 Ss = texture(material.specular, vTexCoords).rgb;
    vec3 N = safeNormalize(vNormal);
    vec3 v = safeNormalize(Camera.viewposition - vWorldPos);

    vec3 l;
    float diff, spec;
    vec3 result = vec3(0.0);
    if (directionalLightInUse())
    {
        l = safeNormalize(-Lights.dirLight.direction.xyz);
        diff = max(dot(N, l), 0.0);
        spec = specularPower32(dot(v, reflect(-l, N)));
        result = (Lights.dirLight.ambient.rgb + Lights.dirLight.diffuse.rgb * diff) * Sd
               + Lights.dirLight.specular.rgb * spec * Ss;
    }

    for (int i = 0; i < pointLightsInUse(); ++i)
    {
        vec3 toLight = Lights.pointLight[i].position.xyz - vWorldPos;
        l    = safeNormalize(toLight);
        diff = max(dot(N, l), 0.0);
        spec = specularPower32(dot(v, reflect(-l, N)));
        float att = pointAttenuation(Lights.pointLight[i].decay, length(toLight));
        result += ((Lights.pointLight[i].diffuse.rgb * diff + Lights.pointLight[i].ambient.rgb) * Sd
                 + Lights.pointLight[i].specular.rgb * spec * Ss) / att;
    }

    for (int i = 0; i < spotLightsInUse(); ++i)
    {
        vec3 toLight = Lights.spotLight[i].position.xyz - vWorldPos;
        l    = safeNormalize(toLight);
        diff = max(dot(N, l), 0.0);
        spec = specularPower32(dot(v, reflect(-l, N)));
        float att = spotAttenuation(Lights.spotLight[i].decay, length(toLight));
        float theta = dot(l, safeNormalize(-Lights.spotLight[i].direction.xyz));
        float intensity = spotIntensity(Lights.spotLight[i].cut, theta);
        result += ((Lights.spotLight[i].diffuse.rgb * diff + Lights.spotLight[i].ambient.rgb) * Sd
                 + Lights.spotLight[i].specular.rgb * spec * Ss) * intensity / att;
    }

    FragColor = vec4(result, 1.0);
}
