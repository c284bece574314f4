#version 330 core
#include "common/camera.glsl"
#include "common/lightning.glsl"
#include "common/material.glsl"
#include "common/pbr.glsl"
// Metallic-roughness surface: direct light from the point and spot lights,
// image-based ambient light, emissive; alpha from the opacity map (its red
// channel is transparency). Output in linear colour.

struct Material
{
    MATERIAL_ALBEDO
    MATERIAL_NORMAL
    MATERIAL_METALLIC
    MATERIAL_ROUGHNESS
    MATERIAL_AO
    MATERIAL_EMISSIVE
    MATERIAL_OPACITY
    MATERIAL_IRRADIANCE
    MATERIAL_PREFILTER
    MATERIAL_BRDF
};
uniform Material material;

in vec3 vWorldPos;
in vec2 vTexCoords;
in mat3 vTBN;

out vec4 FragColor;

void main()
{
    vec3  albedo    = pow(texture(material.albedo, vTexCoords).rgb, vec3(2.2));
    vec3  emissive  = texture(material.emissive, vTexCoords).rgb;
    float metallic  = texture(material.metallic, vTexCoords).r;
    float roughness = texture(material.roughness, vTexCoords).r;
    float ao        = texture(material.ao, vTexCoords).r;
    float opacity   = 1.0 - texture(material.opacity, vTexCoords).r;

    vec3 N = safeNormalize(vTBN * (2.0 * texture(material.normal, vTexCoords).rgb - 1.0));
    vec3 V = safeNormalize(Camera.viewposition - vWorldPos);
    vec3 R = reflect(V, N);
    float NV = dot(N, V);

    vec3 F0 = mix(vec3(0.04), albedo, metallic);
    vec3 Lo = pbrDirect(vWorldPos, N, V, albedo, F0, metallic, roughness);

    vec3 irradiance  = texture(material.irradiance, N).rgb;
    vec3 prefiltered = textureLod(material.prefilter, R, roughness * 5.0).rgb;
    vec2 brdf        = texture(material.brdf, vec2(max(NV, 0.0), roughness)).rg;
    vec3 ambient = pbrAmbient(NV, albedo, F0, metallic, roughness, ao, irradiance, prefiltered, brdf);

    FragColor = vec4(ambient + emissive + Lo, opacity);
}
