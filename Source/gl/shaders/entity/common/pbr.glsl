// Metallic-roughness lighting shared by the PBR and specular-glossiness
// stages (include after lightning.glsl). Linear colour, no tone mapping.
const float PI = 3.14159265359;

float pow5(float x)
{
    float x2 = x * x;
    return x2 * x2 * x;
}

// Trowbridge-Reitz distribution with a = roughness^2; the floor keeps a
// perfectly smooth surface finite.
float pbrDistribution(float NH, float roughness)
{
    float a  = roughness * roughness;
    float a2 = a * a;
    float q  = NH * NH * (a2 - 1.0) + 1.0;
    return a2 / max(PI * q * q, 0.001);
}

float pbrGeometry1(float x, float k)
{
    return x / (x * (1.0 - k) + k);
}

// One light of radiance "radiance" arriving from direction L.
vec3 pbrLight(vec3 N, vec3 V, vec3 L, vec3 radiance,
              vec3 albedo, vec3 F0, float metallic, float roughness)
{
    vec3 H   = safeNormalize(V + L);
    float NV = max(dot(N, V), 0.0);
    float NL = max(dot(N, L), 0.0);
    float NH = max(dot(N, H), 0.0);

    float D = pbrDistribution(NH, roughness);
    float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
    float G = pbrGeometry1(NV, k) * pbrGeometry1(NL, k);
    vec3  F = F0 + (1.0 - F0) * pow5(1.0 - clamp(dot(H, V), 0.0, 1.0));

    vec3 specular = D * G * F / (4.0 * NV * NL + 0.001);
    vec3 kD = (vec3(1.0) - F) * (1.0 - metallic);
    return (kD * albedo / PI + specular) * NL * radiance;
}

// The four point lights and the four spot lights. Radiance falls with the
// square of the distance (the decay terms are not used); a light sitting on
// the fragment is kept finite.
vec3 pbrDirect(vec3 worldPos, vec3 N, vec3 V,
               vec3 albedo, vec3 F0, float metallic, float roughness)
{
    vec3 Lo = vec3(0.0);
    for (int i = 0; i < pointLightsInUse(); ++i)
    {
        vec3 toLight = Lights.pointLight[i].position.xyz - worldPos;
        vec3 L = safeNormalize(toLight);
        vec3 radiance = Lights.pointLight[i].diffuse.rgb / max(dot(toLight, toLight), 0.000001);
        Lo += pbrLight(N, V, L, radiance, albedo, F0, metallic, roughness);
    }
    for (int i = 0; i < spotLightsInUse(); ++i)
    {
        vec3 toLight = Lights.spotLight[i].position.xyz - worldPos;
        vec3 L = safeNormalize(toLight);
        vec3 radiance = Lights.spotLight[i].diffuse.rgb / max(dot(toLight, toLight), 0.000001);
        float theta = dot(L, safeNormalize(-Lights.spotLight[i].direction.xyz));
        Lo += pbrLight(N, V, L, radiance, albedo, F0, metallic, roughness)
            * spotIntensity(Lights.spotLight[i].cut, theta);
    }
    return Lo;
}

// Image-based ambient light scaled by the directional light's diffuse colour.
vec3 pbrAmbient(float NV, vec3 albedo, vec3 F0, float metallic, float roughness, float ao,
                vec3 irradiance, vec3 prefiltered, vec2 brdf)
{
    float nv = max(NV, 0.0);
    vec3 F  = F0 + (max(vec3(1.0 - roughness), F0) - F0) * pow5(1.0 - nv);
    vec3 kD = (vec3(1.0) - F) * (1.0 - metallic);
    return Lights.dirLight.diffuse.rgb
         * (kD * irradiance * albedo + prefiltered * (F * brdf.x + brdf.y)) * ao;
}
