// std140 block "lightning", binding point 1, 832 bytes, written by the light code.
// Every member of a light record is a vec4; colours use .rgb, "decay" holds the
// constant, linear and quadratic terms in .xyz, "cut" the cosines of the inner
// (.x) and outer (.y) cone.
//   offset   0  dirLight                       64 bytes
//   offset  64  pointLight[0..3], stride 80    (64, 144, 224, 304)
//   offset 384  spotLight[0..3],  stride 112   (384, 496, 608, 720)
//
// "lightSlotsInUse", a uniform of its own beside the block, says which slots
// the light code wrote: .x point slots, .y spot slots (the highest written
// + 1), .z 1 when the directional light was written, and .w 1 when it counted
// at all. The stages skip every slot past the count, as those are zeroed and
// a zeroed slot costs as much per pixel as a light. A program nobody gave a
// count (.w 0) reads every slot, so a block filled by hand lights in full.
#define NR_POINT_LIGHTS 4
#define NR_SPOT_LIGHTS  4

struct DirLight
{
    vec4 direction;
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
};

struct PointLight
{
    vec4 position;
    vec4 decay;
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
};

struct SpotLight
{
    vec4 position;
    vec4 direction;
    vec4 decay;
    vec4 cut;
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
};

layout(std140) uniform lightning
{
    DirLight   dirLight;
    PointLight pointLight[NR_POINT_LIGHTS];
    SpotLight  spotLight[NR_SPOT_LIGHTS];
} Lights;

uniform ivec4 lightSlotsInUse;

bool lightSlotsCounted() { return lightSlotsInUse.w != 0; }
int pointLightsInUse() { return lightSlotsCounted() ? min(lightSlotsInUse.x, NR_POINT_LIGHTS) : NR_POINT_LIGHTS; }
int spotLightsInUse() { return lightSlotsCounted() ? min(lightSlotsInUse.y, NR_SPOT_LIGHTS) : NR_SPOT_LIGHTS; }
bool directionalLightInUse() { return !lightSlotsCounted() || lightSlotsInUse.z > 0; }

// Every record is always read, also those of lights the scene does not have; a
// zeroed record has a zero direction or sits on the fragment, and normalize()
// of a zero vector is NaN, which would poison the whole sum. A zero vector
// therefore stays zero and such a light adds nothing.
vec3 safeNormalize(vec3 v)
{
    float len = length(v);
    return len > 0.0 ? v / len : vec3(0.0);
}

// constant + linear d + quadratic d^2, floored so a zero decay never divides by zero
float pointAttenuation(vec4 decay, float d)
{
    return max(decay.x + decay.y * d + decay.z * d * d, 0.000001);
}

// the same polynomial in Horner form, as the spot lights evaluate it
float spotAttenuation(vec4 decay, float d)
{
    return max((decay.z * d + decay.y) * d + decay.x, 0.000001);
}

// Smooth cone edge between the outer (cut.y) and inner (cut.x) cosines. A cone
// whose two cosines coincide (a zeroed record among them) has a hard edge
// instead of a division by zero.
float spotIntensity(vec4 cut, float theta)
{
    float edge = cut.x - cut.y;
    if (edge <= 0.0)
        return theta >= cut.x ? 1.0 : 0.0;
    return clamp((theta - cut.y) / edge, 0.0, 1.0);
}

// pow() of zero to the power zero is undefined in GLSL; a non-positive
// exponent means "no highlight falloff" and gives 1.
float specularPower(float cosine, float exponent)
{
    return exponent > 0.0 ? pow(max(cosine, 0.0), exponent) : 1.0;
}

// specularPower(cosine, 32.0) by five squarings: a software rasteriser pays
// for pow() as a logarithm and an exponential per pixel and light.
float specularPower32(float cosine)
{
    float p = max(cosine, 0.0);
    p *= p;
    p *= p;
    p *= p;
    p *= p;
    return p * p;
}
