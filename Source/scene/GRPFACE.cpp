// GRPFACE: the triangle record. Every point it points to is its own.
// GRPFACE::BLOCK: many faces in one allocation.
#include <cstdlib>
#include <functional>

#include "GRPMESH.h"
#include "PAGEADVICE.h"

namespace {

GRPPOINT* CopyOf(const GRPPOINT* point) { return point ? new GRPPOINT(*point) : nullptr; }

}  // namespace

GRPFACE::GRPFACE(const GRPPOINT& a, const GRPPOINT& b, const GRPPOINT& c) {
  AddVertex(a);
  AddVertex(b);
  AddVertex(c);
  indices[0] = a.index;
  indices[1] = b.index;
  indices[2] = c.index;
}

GRPFACE::GRPFACE(const GRPPOINT (&positions)[3], const GRPPOINT (&coordinates)[3], const GRPPOINT (&cornerNormals)[3]) {
  GRPPOINT* points = new GRPPOINT[9];
  store = reinterpret_cast<std::uintptr_t>(points);
  FillCorners(points, positions, &coordinates, cornerNormals);
}

// A face in its block's slot; its points follow it there.
GRPFACE::GRPFACE(BLOCK* home, const GRPPOINT (&positions)[3], const GRPPOINT (*coordinates)[3],
                 const GRPPOINT (&cornerNormals)[3])
    : store(reinterpret_cast<std::uintptr_t>(home) | 1) {
  FillCorners(OwnPoints(), positions, coordinates, cornerNormals);
}

void GRPFACE::FillCorners(GRPPOINT* points, const GRPPOINT (&positions)[3], const GRPPOINT (*coordinates)[3],
                          const GRPPOINT (&cornerNormals)[3]) {
  // A point's copy starts its fifth float again at 0; these keep it.
  const auto place = [](GRPPOINT* at, const GRPPOINT& point) {
    GRPPOINT* copy = ::new (at) GRPPOINT(point);
    copy->w = point.w;
    return copy;
  };
  for (int corner = 0; corner < 3; ++corner) {
    vertices[corner] = place(&points[corner], positions[corner]);
    normals[corner] = place(&points[3 + corner], cornerNormals[corner]);
    texturecoordinates[corner] = coordinates ? place(&points[6 + corner], (*coordinates)[corner]) : nullptr;
    indices[corner] = positions[corner].index;
  }
  vertexcount = 3;
}

GRPFACE::GRPFACE(const GRPFACE& other) { CopyRecords(other); }

GRPFACE::GRPFACE(const GRPFACE* other) {
  if (other) CopyRecords(*other);
}

GRPFACE::~GRPFACE() {
  ReleaseAll(vertices);
  ReleaseAll(texturecoordinates);
  ReleaseAll(normals);
  if (further) {
    ReleaseAll(further->points[0]);
    ReleaseAll(further->points[1]);
    delete further;
  }
  if (!Home()) delete[] OwnPoints();  // a block's face has its points in its slot
}

GRPFACE::BLOCK* GRPFACE::Home() const {
  return (store & 1) ? reinterpret_cast<BLOCK*>(store & ~std::uintptr_t(1)) : nullptr;
}

// Out of line, so that the compiler pairs these with the destroying delete
// below rather than with the global functions they call.
void* GRPFACE::operator new(std::size_t bytes) { return ::operator new(bytes); }

void* GRPFACE::operator new(std::size_t bytes, const std::nothrow_t& tag) noexcept {
  return ::operator new(bytes, tag);
}

void GRPFACE::operator delete(void* memory) noexcept { ::operator delete(memory); }

void GRPFACE::operator delete(void* memory, const std::nothrow_t&) noexcept { ::operator delete(memory); }

void GRPFACE::operator delete(GRPFACE* face, std::destroying_delete_t) {
  BLOCK* madeIn = face->Home();
  face->~GRPFACE();
  if (madeIn)
    madeIn->Drop();
  else
    ::operator delete(face);
}

void GRPFACE::Release(GRPPOINT*& point) {
  const GRPPOINT* own = OwnPoints();
  const std::less<const GRPPOINT*> before;
  const BLOCK* home = Home();
  const bool inOwn = own && !before(point, own) && before(point, own + (home ? home->pointsPerFace : 9));
  if (!inOwn) delete point;
  point = nullptr;
}

void GRPFACE::ReleaseAll(GRPPOINT* (&points)[3]) {
  for (GRPPOINT*& point : points) Release(point);
}

void GRPFACE::CopyRecords(const GRPFACE& other) {
  for (int corner = 0; corner < 3; ++corner) {
    vertices[corner] = CopyOf(other.vertices[corner]);
    texturecoordinates[corner] = CopyOf(other.texturecoordinates[corner]);
    normals[corner] = CopyOf(other.normals[corner]);
    indices[corner] = other.indices[corner];
  }
  if (other.further) {
    further = new FURTHER;
    for (int set = 0; set < 2; ++set)
      for (int corner = 0; corner < 3; ++corner)
        further->points[set][corner] = CopyOf(other.further->points[set][corner]);
  }
  normal.Set(other.normal.x, other.normal.y, other.normal.z, other.normal.w);
  vertexcount = 3;
}

GRPPOINT* GRPFACE::GetFurther(int set, int corner) const {
  if (!further || set < 0 || set > 1 || corner < 0 || corner > 2) return nullptr;
  return further->points[set][corner];
}

bool GRPFACE::SetFurther(int set, int corner, GRPPOINT* point) {
  if (set < 0 || set > 1 || corner < 0 || corner > 2) return false;
  if (!further) {
    if (!point) return true;
    further = new FURTHER;
  }
  GRPPOINT*& slot = further->points[set][corner];
  if (slot != point) delete slot;
  slot = point;
  return true;
}

bool GRPFACE::AddVertex(const GRPPOINT& point) {
  if (vertexcount < 0 || vertexcount >= 3) return false;
  Release(vertices[vertexcount]);  // a copied face may hold fewer than three corners
  vertices[vertexcount] = new GRPPOINT(point);
  ++vertexcount;
  return true;
}

bool GRPFACE::SetTexCoord(int corner, float u, float v) {
  if (corner < 0 || corner > 2) return false;
  Release(texturecoordinates[corner]);
  texturecoordinates[corner] = new GRPPOINT(u, v, 0.0f);
  return true;
}

bool GRPFACE::SetNormal(int corner, float x, float y, float z) {
  if (corner < 0 || corner > 2) return false;
  Release(normals[corner]);
  normals[corner] = new GRPPOINT(x, y, z);
  return true;
}

void GRPFACE::ComputeNormal() {
  if (!vertices[0] || !vertices[1] || !vertices[2]) return;
  const GRPVECTOR p0(*vertices[0]);
  const GRPVECTOR edge1 = GRPVECTOR(*vertices[1]) - p0;
  const GRPVECTOR edge2 = GRPVECTOR(*vertices[2]) - p0;
  normal.SetCross(edge1, edge2);
  normal.Normalize();
}

// ============================================================ GRPFACE::BLOCK

namespace {

// A slot is a face followed by its points (six, or nine with texture
// coordinates), so that the face's records and the points they point to
// share cache lines and pages.
constexpr std::size_t RoundUp(std::size_t bytes, std::size_t align) { return (bytes + align - 1) / align * align; }
constexpr std::size_t PointsOffset = RoundUp(sizeof(GRPFACE), alignof(GRPPOINT));
constexpr std::size_t SlotBytes(uint32_t points) {
  return RoundUp(PointsOffset + points * sizeof(GRPPOINT), alignof(GRPFACE));
}
// The slots start after the block's own fields.
constexpr std::size_t SlotsOffset = RoundUp(sizeof(GRPFACE::BLOCK), alignof(GRPFACE));

}  // namespace

GRPPOINT* GRPFACE::OwnPoints() const {
  if (store & 1) return reinterpret_cast<GRPPOINT*>(reinterpret_cast<char*>(const_cast<GRPFACE*>(this)) + PointsOffset);
  return reinterpret_cast<GRPPOINT*>(store);
}

GRPFACE::BLOCK* GRPFACE::BLOCK::Create(uint32_t capacity, bool coordinates) {
  if (capacity == 0) return nullptr;
  const uint32_t points = coordinates ? 9 : 6;
  const std::size_t bytes = SlotsOffset + std::size_t(capacity) * SlotBytes(points);
  void* memory = std::malloc(bytes);
  if (!memory) return nullptr;
  // The slots are written in order, once each: Add maps a large block's
  // (small) pages a stretch ahead of the slots it fills, in one call per
  // stretch. Slots never used stay untouched.
  QUORL::KeepSmallPages(memory, bytes);
  BLOCK* block = ::new (memory) BLOCK(capacity, points);
  block->prepared = bytes >= QUORL::LARGE_BLOCK_BYTES ? SlotsOffset : bytes;
  return block;
}

GRPFACE* GRPFACE::BLOCK::Add(const GRPPOINT (&positions)[3], const GRPPOINT (&coordinates)[3],
                             const GRPPOINT (&cornerNormals)[3]) {
  return AddFace(positions, pointsPerFace == 9 ? &coordinates : nullptr, cornerNormals);
}

GRPFACE* GRPFACE::BLOCK::Add(const GRPPOINT (&positions)[3], const GRPPOINT (&cornerNormals)[3]) {
  return AddFace(positions, nullptr, cornerNormals);
}

GRPFACE* GRPFACE::BLOCK::AddFace(const GRPPOINT (&positions)[3], const GRPPOINT (*coordinates)[3],
                                 const GRPPOINT (&cornerNormals)[3]) {
  if (used >= capacity) return nullptr;
  const std::size_t slotBytes = SlotBytes(pointsPerFace);
  const std::size_t offset = SlotsOffset + std::size_t(used++) * slotBytes;
  char* slot = reinterpret_cast<char*>(this) + offset;
  if (offset + slotBytes > prepared) {
    // Up to the next 2 MB boundary of the address space, never past the
    // last slot.
    const std::size_t end = SlotsOffset + std::size_t(capacity) * slotBytes;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(this);
    const std::uintptr_t boundary =
        (base + offset + slotBytes + QUORL::PREFAULT_STRETCH_BYTES - 1) & ~std::uintptr_t(QUORL::PREFAULT_STRETCH_BYTES - 1);
    const std::size_t next = boundary - base < end ? boundary - base : end;
    QUORL::Prefault(reinterpret_cast<char*>(this) + prepared, next - prepared);
    prepared = next;
  }
  return ::new (slot) GRPFACE(this, positions, coordinates, cornerNormals);
}

void GRPFACE::BLOCK::Drop(uint64_t count) {
  if (holds.fetch_sub(count, std::memory_order_acq_rel) != count) return;
  this->~BLOCK();
  std::free(this);
}
