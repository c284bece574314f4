// Bone palette of the skinned stages: a plain uniform array (no "Bones" block;
// binding point 2 stays free for it). Every matrix is the whole transform of
// its bone to world space, so skinned stages never apply "model" to positions.
#define MAX_BONES 128

uniform mat4 boneMatrices[MAX_BONES];

// Sum of the four influences, weights used as they come (not renormalised).
// Indices are the integer part of the float attribute; one outside the palette
// is clamped into it rather than reading past the array.
mat4 skinMatrix(vec4 boneIndices, vec4 boneWeights)
{
    mat4 skin = mat4(0.0);
    for (int j = 0; j < 4; ++j)
    {
        int bone = clamp(int(boneIndices[j]), 0, MAX_BONES - 1);
        skin += boneWeights[j] * boneMatrices[bone];
    }
    return skin;
}
