// Vertex attribute locations shared by every vertex stage of the entity layer.
// The mesh code binds its vertex layout to these numbers, so a stage declares
// an input as   layout(location = ATTR_NORMAL) in vec3 aNormal;
#define ATTR_POSITION            0   // vec3 "aPosition" ("aPos" in the plain depth stages)
#define ATTR_NORMAL              1   // vec3 "aNormal"
#define ATTR_BINORMAL            2   // vec3 "aBinormal" (the normal-mapping stage reads it as its tangent)
#define ATTR_TANGENT             3   // vec3 "aTangent"
#define ATTR_TEXCOORDS           4   // vec2 "aTextureCoordinates"
#define ATTR_BONE_INDICES        5   // vec4 "a_boneIndices", four indices stored as floats
#define ATTR_BONE_WEIGHTS        6   // vec4 "a_boneWeights"
#define ATTR_COLOR               7   // vec4 "aColor"; the textured stage reads .xy as "lightmap"
#define ATTR_LIGHTMAP            8   // vec2 "lightmap" of the multi-material stage
#define ATTR_MATERIAL_ID         9   // float "aMaterialId"
#define ATTR_TEXCOORDS2         10   // vec2 "aTextureCoordinates2"
