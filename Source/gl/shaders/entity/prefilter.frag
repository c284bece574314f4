#version 330 core
#include "common/importance.glsl"
// The environment prefiltered by GGX at one roughness, reading the mip
// level whose texel matches each sample's solid angle.

uniform samplerCube environmentMap;
uniform float roughness;

in vec3 WorldPos;

out vec4 FragColor;

void main()
{
    vec3 N = normalize(-WorldPos);
    vec3 R = N;
    vec3 V = R;
    float a = roughness * roughness;
    const float texelSolidAngle = 4.0 * PI / (6.0 * 512.0 * 512.0);

    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (uint i = 0u; i < SAMPLE_COUNT; ++i)
    {
        vec3 H = ImportanceSampleGGX(Hammersley(i, SAMPLE_COUNT), N, roughness);
        vec3 L = normalize(2.0 * dot(V, H) * H - V);
        float NdotL = dot(N, L);
        if (NdotL > 0.0)
        {
            float NdotH = max(dot(N, H), 0.0);
            float HdotV = max(dot(H, V), 0.0);
            float d = NdotH * NdotH * (a * a - 1.0) + 1.0;
            float D = a * a / (PI * d * d);
            float pdf = D * NdotH / (4.0 * HdotV) + 0.0001;
            float sampleSolidAngle = 1.0 / (float(SAMPLE_COUNT) * pdf + 0.0001);
            float level = roughness == 0.0 ? 0.0 : 0.5 * log2(sampleSolidAngle / texelSolidAngle);
            sum += textureLod(environmentMap, L, level).rgb * NdotL;
            weight += NdotL;
        }
    }
    FragColor = vec4(sum / weight, 1.0);
}
