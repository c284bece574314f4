// Material slots of the multi-material stages (include after material.glsl).
// The registry links slots 0 to 7; slots 8 to 15 exist so meshes with more ids
// still compile, with their samplers left on unit 0.
//
// GLSL 3.30 only allows constant indices into arrays that hold samplers, so a
// slot is chosen through a switch over constant indices. A slot id outside
// 0..15 falls back to slot 0.
#define MATERIAL_SLOTS 16

uniform MaterialSlot material[MATERIAL_SLOTS];

#define SLOT_MATRIX_CASE(n)  case n: return material[n].matrix;
#define SLOT_DIFFUSE_CASE(n) case n: return textureGrad(material[n].diffuse, uv, dx, dy);

mat4 slotMatrix(int slot)
{
    switch (slot)
    {
        SLOT_MATRIX_CASE(1)  SLOT_MATRIX_CASE(2)  SLOT_MATRIX_CASE(3)
        SLOT_MATRIX_CASE(4)  SLOT_MATRIX_CASE(5)  SLOT_MATRIX_CASE(6)  SLOT_MATRIX_CASE(7)
        SLOT_MATRIX_CASE(8)  SLOT_MATRIX_CASE(9)  SLOT_MATRIX_CASE(10) SLOT_MATRIX_CASE(11)
        SLOT_MATRIX_CASE(12) SLOT_MATRIX_CASE(13) SLOT_MATRIX_CASE(14) SLOT_MATRIX_CASE(15)
        default: return material[0].matrix;
    }
}

// The derivatives come from outside the branch: fragments of one quad may pick
// different slots, and implicit derivatives inside divergent flow are undefined.
vec4 slotDiffuse(int slot, vec2 uv, vec2 dx, vec2 dy)
{
    switch (slot)
    {
        SLOT_DIFFUSE_CASE(1)  SLOT_DIFFUSE_CASE(2)  SLOT_DIFFUSE_CASE(3)
        SLOT_DIFFUSE_CASE(4)  SLOT_DIFFUSE_CASE(5)  SLOT_DIFFUSE_CASE(6)  SLOT_DIFFUSE_CASE(7)
        SLOT_DIFFUSE_CASE(8)  SLOT_DIFFUSE_CASE(9)  SLOT_DIFFUSE_CASE(10) SLOT_DIFFUSE_CASE(11)
        SLOT_DIFFUSE_CASE(12) SLOT_DIFFUSE_CASE(13) SLOT_DIFFUSE_CASE(14) SLOT_DIFFUSE_CASE(15)
        default: return textureGrad(material[0].diffuse, uv, dx, dy);
    }
}
