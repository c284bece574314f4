// Morph targets. "morphTex" (unit 19) is a buffer texture of RGBA32F texels;
// target i of vertex v owns three texels from morphOffsets[i] + 3 v: position,
// normal and tangent delta in .xyz. gl_VertexID is the vertex index.
#define NUM_MORPHS 64

uniform samplerBuffer morphTex;
uniform float morphWeights[NUM_MORPHS];
uniform int   morphOffsets[NUM_MORPHS];

// Adds the weighted deltas of every target with a positive weight; a target of
// weight 0 or less costs no texel read. Texels outside the buffer (a bad
// offset) are skipped instead of fetched.
void applyMorph(int vertexIndex, inout vec3 position, inout vec3 normal, inout vec3 tangent)
{
    int texels = textureSize(morphTex);
    for (int i = 0; i < NUM_MORPHS; ++i)
    {
        float weight = morphWeights[i];
        if (weight <= 0.0)
            continue;
        int base = morphOffsets[i] + 3 * vertexIndex;
        if (base < 0 || base + 2 >= texels)
            continue;
        position += weight * texelFetch(morphTex, base).xyz;
        normal   += weight * texelFetch(morphTex, base + 1).xyz;
        tangent  += weight * texelFetch(morphTex, base + 2).xyz;
    }
}
