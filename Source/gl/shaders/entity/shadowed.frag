#version 330 core
#include "common/lightning.glsl"
#include "common/material.glsl"
// Lighting with shadows: the directional light (its direction used as
// stored) with a filtered depth-map shadow, the four point lights as plain
// diffuse light dimmed by their mean cube-map shadow, and spot light 0 with
// its own filtered shadow. The biases use the unnormalised normal.
//
// GLSL 3.30 only indexes sampler arrays with constants, so the per-light
// shadow lookups are written out light by light.
//
// Sections: kernels, directional shadow, point shadow, spot shadow, main.

struct Material { MATERIAL_DIFFUSE MATERIAL_SPECULAR };
uniform Material material;
uniform vec3 viewPos;
uniform mat4 spotLightSpaceMatrix[NR_SPOT_LIGHTS];
uniform sampler2D dirDepthMap;                        // unit 20
uniform samplerCube pointDepthMap[NR_POINT_LIGHTS];   // units 21 to 24
uniform sampler2D spotDepthMap[NR_SPOT_LIGHTS];       // units 25 to 28
uniform float far_plane;

in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vTexCoords;
in vec4 vLightSpacePos;

out vec4 FragColor;

const float SPECULAR_EXPONENT = 32.0;

// ---- kernels
const float KERNEL_2D_SCALE = 0.0025;
const vec2 KERNEL_2D[9] = vec2[9](
    vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(1.0, -1.0),
    vec2(-1.0,  0.0), vec2(0.0,  0.0), vec2(1.0,  0.0),
    vec2(-1.0,  1.0), vec2(0.0,  1.0), vec2(1.0,  1.0));

const float KERNEL_CUBE_SCALE = 0.025;
const vec3 KERNEL_CUBE[16] = vec3[16](
    vec3( 1.0,  1.0,  1.0), vec3(-1.0,  1.0,  1.0), vec3( 1.0, -1.0,  1.0), vec3(-1.0, -1.0,  1.0),
    vec3( 1.0,  1.0, -1.0), vec3(-1.0,  1.0, -1.0), vec3( 1.0, -1.0, -1.0), vec3(-1.0, -1.0, -1.0),
    vec3( 1.0,  0.0,  0.0), vec3(-1.0,  0.0,  0.0), vec3( 0.0,  1.0,  0.0), vec3( 0.0, -1.0,  0.0),
    vec3( 0.0,  0.0,  1.0), vec3( 0.0,  0.0, -1.0), vec3( 1.0,  1.0,  0.0), vec3(-1.0,  1.0,  0.0));

// ---- directional shadow: 0 lit .. 1 fully shadowed. Outside the map (or
// behind a projection, w <= 0) nothing is shadowed; a fragment whose own
// texel passes the test stays lit whatever its neighbours say.
float directionalShadow(vec4 lightSpace, vec3 normal, vec3 direction)
{
    if (lightSpace.w <= 0.0)
        return 0.0;
    vec3 p = lightSpace.xyz / lightSpace.w * 0.5 + 0.5;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0))))
        return 0.0;

    float bias = max(0.005 * (1.0 - max(dot(normal, direction), 0.0)), 0.0005);
    float current = p.z - bias;
    if (current <= texture(dirDepthMap, p.xy).r)
        return 0.0;

    float shadowed = 0.0;
    for (int k = 0; k < 9; ++k)
        if (current > texture(dirDepthMap, p.xy + KERNEL_2D[k] * KERNEL_2D_SCALE).r)
            shadowed += 1.0;
    return shadowed / 9.0;
}

// ---- point shadow: share of the 16 cube-kernel directions whose stored
// distance (divided by far_plane) is nearer than the fragment.
float pointShadow(samplerCube depthMap, vec3 lightPosition, vec3 normal)
{
    vec3 f = vWorldPos - lightPosition;
    float depth = length(f);
    vec3 L = safeNormalize(f);
    float bias = max(0.01 * (1.0 - dot(normal, L)), 0.002);

    float shadowed = 0.0;
    for (int k = 0; k < 16; ++k)
        if (depth - bias > texture(depthMap, normalize(L + KERNEL_CUBE[k] * KERNEL_CUBE_SCALE)).r * far_plane)
            shadowed += 1.0;
    return shadowed / 16.0;
}

// ---- spot shadow: share of the 9 kernel texels nearer to the light than the
// fragment; outside the map in x or y (or behind the light) nothing is shadowed.
float spotShadow(sampler2D depthMap, mat4 lightSpaceMatrix, vec3 normal, vec3 spotDirection)
{
    vec4 q = lightSpaceMatrix * vec4(vWorldPos, 1.0);
    if (q.w <= 0.0)
        return 0.0;
    vec3 p = q.xyz / q.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0)
        return 0.0;

    float bias = max(0.0001 * (1.0 - max(dot(normal, spotDirection), 0.0)), 0.00002);
    float shadowed = 0.0;
    for (int k = 0; k < 9; ++k)
        if (p.z - bias > texture(depthMap, p.xy + KERNEL_2D[k] * KERNEL_2D_SCALE).r)
            shadowed += 1.0;
    return shadowed / 9.0;
}

// ---- main
void main()
{
    vec3 c  = texture(material.diffuse, vTexCoords).rgb;
    vec3 Ss = texture(material.specular, vTexCoords).rgb;
    vec3 N  = safeNormalize(vNormal);
    vec3 v  = safeNormalize(viewPos - vWorldPos);

    // directional light
    vec3 direction = Lights.dirLight.direction.xyz;
    float ds = directionalShadow(vLightSpacePos, vNormal, direction);
    vec3 l = safeNormalize(direction);
    float diff = max(dot(N, l), 0.0);
    float spec = specularPower(dot(v, reflect(-l, N)), SPECULAR_EXPONENT);
    vec3 A = ((Lights.dirLight.ambient.rgb + Lights.dirLight.diffuse.rgb * diff) * c
            + Lights.dirLight.specular.rgb * spec * Ss) * (1.0 - ds);

    // point lights: diffuse only, no attenuation
    vec3 D = vec3(0.0);
    for (int i = 0; i < NR_POINT_LIGHTS; ++i)
        D += max(dot(safeNormalize(Lights.pointLight[i].position.xyz - vWorldPos), N), 0.0)
           * Lights.pointLight[i].diffuse.rgb;
    float pointShadows = pointShadow(pointDepthMap[0], Lights.pointLight[0].position.xyz, vNormal)
                       + pointShadow(pointDepthMap[1], Lights.pointLight[1].position.xyz, vNormal)
                       + pointShadow(pointDepthMap[2], Lights.pointLight[2].position.xyz, vNormal)
                       + pointShadow(pointDepthMap[3], Lights.pointLight[3].position.xyz, vNormal);
    vec3 O = (1.0 - pointShadows / 4.0) * D * c;

    // spot light 0, as in the lit stage, dimmed by its shadow
    vec3 toSpot = Lights.spotLight[0].position.xyz - vWorldPos;
    l    = safeNormalize(toSpot);
    diff = max(dot(N, l), 0.0);
    spec = specularPower(dot(v, reflect(-l, N)), SPECULAR_EXPONENT);
    float att = spotAttenuation(Lights.spotLight[0].decay, length(toSpot));
    float theta = dot(l, safeNormalize(-Lights.spotLight[0].direction.xyz));
    float intensity = spotIntensity(Lights.spotLight[0].cut, theta);
    vec3 spot = ((Lights.spotLight[0].diffuse.rgb * diff + Lights.spotLight[0].ambient.rgb) * c
               + Lights.spotLight[0].specular.rgb * spec * Ss) * intensity / att;
    spot *= 1.0 - spotShadow(spotDepthMap[0], spotLightSpaceMatrix[0], vNormal,
                             Lights.spotLight[0].direction.xyz);

    FragColor = vec4(A + O + spot, 1.0);
}
