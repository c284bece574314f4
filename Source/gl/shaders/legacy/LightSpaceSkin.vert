// Shadow-map depth pass of a skinned caster: four-bone skinning over a palette of 64
// bones, then the root placement, the model matrix and the light's view-projection.
#define NBONES 64

attribute vec3 a_position;
attribute vec4 a_boneIndices;
attribute vec4 a_boneWeights;

uniform mat4 boneMatrices[NBONES];
uniform mat4 bonePoseMatrices[NBONES];
uniform mat4 boneRootMatrix;
uniform mat4 lightSpaceMatrix;
uniform mat4 modelMat;

void main()
{
    vec4 position = vec4(a_position, 1.0);
    vec4 skinned = vec4(0.0);
    for (int k = 0; k < 4; k++)
    {
        // an index past the palette would read outside the uniform array
        int bone = int(clamp(a_boneIndices[k], 0.0, float(NBONES - 1)));
        skinned += boneMatrices[bone] * bonePoseMatrices[bone] * position * a_boneWeights[k];
    }
    gl_Position = lightSpaceMatrix * modelMat * boneRootMatrix * skinned;
}
