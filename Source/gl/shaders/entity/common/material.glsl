// The material record. Each field is a declaration macro, so every stage
// builds its own "material" from the fields it reads, with the names and
// types kept here:
//     struct Material { MATERIAL_DIFFUSE MATERIAL_COLOR };
//     uniform Material material;
// Mesa keeps every member of a struct uniform active once one member is read.
// A struct with the whole record would put all 16 samplers on each stage's
// sampler budget and leave the selection sampler (unit 21) active beside the
// point-shadow cube 0 (also unit 21), a mix of sampler types GL refuses to draw.
//
// The registry fixes the samplers to the units below at link time; the slots
// of the multi-material stages move every unit up by 22 * n.
#define MATERIAL_DIFFUSE        sampler2D   diffuse;        /* unit 0 */
#define MATERIAL_SPECULAR       sampler2D   specular;       /* unit 14 */
#define MATERIAL_NORMAL         sampler2D   normal;         /* unit 1 */
#define MATERIAL_OPACITY        sampler2D   opacity;        /* unit 6 */
#define MATERIAL_DISPLACEMENT   sampler2D   displacement;   /* unit 4 */
#define MATERIAL_ENVIRONMENT    samplerCube environment;    /* unit 9 */
#define MATERIAL_SHININESS      float       shininess;
#define MATERIAL_ROUGHNESSNESS  float       roughnessness;  /* value; the sampler is "roughness" */
#define MATERIAL_METALLICNESS   float       metallicness;   /* value; the sampler is "metallic" */
#define MATERIAL_COLOR          vec4        color;
#define MATERIAL_SELECTIONCOLOR vec4        selectioncolor;
#define MATERIAL_EMISSIVEFACTOR float       emissivefactor;
#define MATERIAL_ALBEDO         sampler2D   albedo;         /* unit 0 */
#define MATERIAL_METALLIC       sampler2D   metallic;       /* unit 2; specular colour in specular-glossiness */
#define MATERIAL_ROUGHNESS      sampler2D   roughness;      /* unit 3; glossiness in specular-glossiness */
#define MATERIAL_AO             sampler2D   ao;             /* unit 7 */
#define MATERIAL_EMISSIVE       sampler2D   emissive;       /* unit 5 */
#define MATERIAL_REFLECTIVITY   float       reflectivity;
#define MATERIAL_LIGHTMAP       sampler2D   lightmap;       /* unit 8; hatching atlas in the hatching stage */
#define MATERIAL_IRRADIANCE     samplerCube irradiance;     /* unit 10 */
#define MATERIAL_PREFILTER      samplerCube prefilter;      /* unit 11 */
#define MATERIAL_BRDF           sampler2D   brdf;           /* unit 12 */
#define MATERIAL_SELECTION      sampler2D   selection;      /* unit 21 */
#define MATERIAL_MATRIX         mat4        matrix;         /* texture-coordinate transform of a slot */
#define MATERIAL_CUTOFF         float       cutoff;

// One slot of a multi-material stage ("material[n].diffuse", ".matrix",
// ".cutoff"). Both stages of a program must declare the same struct, so the
// vertex stage (which reads ".matrix") also carries the slot samplers on its
// budget: 16 slots, one sampler each.
struct MaterialSlot
{
    MATERIAL_DIFFUSE
    MATERIAL_MATRIX
    MATERIAL_CUTOFF
};
