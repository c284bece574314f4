// GRPFILE3DOBJ::Load: a pass that counts the lines of each "# object"
// section, then one pass over the lines of an OBJ file, building one element
// per section; both read the file a piece at a time. The material library is
// in GRPFILE3DOBJMTL.cpp.
#include "GRPFILE3DOBJ.h"

#include <memory>
#include <vector>

#include "GRPELEMENT.h"
#include "GRPFACTORY.h"
#include "GRPMATERIAL.h"
#include "GRPMESH.h"
#include "GRPOBJECT.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPSTRING.h"
#include "LOG.h"
#include "OBJFILE.h"
#include "OBJSCAN.h"
#include "RESOURCEFOLDERS.h"
#include "MODELBUDGET.h"

namespace {

const char* const Source = "GRPFILE3DOBJ::Load";
// What a face takes in all, its points and its share of the mesh's buffers
// included (about 400 bytes measured by bench/model_memory.sh).
constexpr uint64_t FaceBytes = 400;

// How many lines of each kind a section of the file holds: section 0 is
// what comes before the first "# object" line, section k what follows the
// k-th. A first pass counts them so that the point lists, face lists and
// face blocks are made once at their size.
struct SECTIONSIZE {
  uint32_t positions = 0;
  uint32_t normals = 0;
  uint32_t textureCoordinates = 0;
  uint32_t faces = 0;
};

// The shortest line that can hold a whole face, "f 1/1/1 1/1/1 1/1/1" (a
// corner needs a blank or a sign before it): shorter "f" lines are not
// counted, so that a file of junk face lines cannot have room made for far
// more faces than its size could give.
constexpr size_t ShortestFaceLine = 19;

// Lines are told apart exactly as OBJBUILD::Line tells them apart.
class SECTIONCOUNTER {
 public:
  void operator()(std::string_view line, uint32_t) {
    OBJSCAN::CURSOR cursor(line);
    const std::string_view keyword = cursor.Word();
    if (keyword.empty()) return;
    SECTIONSIZE& section = sections.back();
    if (keyword[0] == '#') {
      if (line.find("object") != std::string_view::npos) sections.emplace_back();
    } else if (keyword == "f") {
      if (line.size() >= ShortestFaceLine) section.faces++;
    } else if (keyword == "v") {
      section.positions++;
    } else if (keyword == "vn") {
      section.normals++;
    } else if (keyword == "vt") {
      section.textureCoordinates++;
    }
  }

  std::vector<SECTIONSIZE> sections = std::vector<SECTIONSIZE>(1);
};

// A point of the file as read: x, y, z. Its number in its list becomes the
// index field of the copies faces take (their fifth float is 0).
struct FILEPOINT {
  float x, y, z;
};

// The state of one Load: the current object's point lists, the running
// totals of the objects before it, and the element being filled.
class OBJBUILD {
 public:
  OBJBUILD(GRPFILE3DOBJ& reader, GRPOBJECT* object, const std::string& path, GRPELEMENT*& current,
           const std::vector<SECTIONSIZE>& sections)
      : reader(reader), object(object), path(path), current(current), sections(sections) {
    ReservePoints();
  }
  ~OBJBUILD() {
    if (faceBlock) faceBlock->Release();
  }

  void Line(std::string_view line, uint32_t number) {
    lineNumber = number;
    OBJSCAN::CURSOR cursor(line);
    const std::string_view keyword = cursor.Word();
    if (keyword.empty()) return;
    if (keyword[0] == '#') {
      if (line.find("object") != std::string_view::npos) NewObject(line);
    } else if (keyword == "v") {
      Point(cursor, positions);
      QUORL::DEBUG::Print(1, Source, "GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_VERTEX  %s ", "v");
    } else if (keyword == "vn") {
      Point(cursor, normals);
      QUORL::DEBUG::Print(1, Source, "GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NORMAL  %s ", "vn");
    } else if (keyword == "vt") {
      Point(cursor, textureCoordinates);
      QUORL::DEBUG::Print(1, Source, "GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_TEXTCOORD  %s ", "vt");
    } else if (keyword == "f") {
      Face(cursor);
      QUORL::DEBUG::Print(1, Source, "GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_FACE  %s ", "f");
    } else if (keyword == "g") {
      Group(cursor);
    } else if (keyword == "usemtl") {
      UseMaterial(cursor);
    } else if (keyword == "mtllib") {
      const std::string library(cursor.Word());
      QUORL::DEBUG::Print(1, Source, "GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL_LIBRARY : %s ", library.c_str());
      // One library per model: a file cannot make the reader read libraries
      // again and again, line after line.
      if (libraryRead)
        QUORL::DEBUG::Print(3, Source, "Line %u: only the first material library is read; %s is not", number,
                            library.c_str());
      else
        reader.LoadMaterialLibrary(library, path);
      libraryRead = true;
    }
  }

  // The last element builds its buffers.
  void Finish() { CloseElement(); }

 private:
  static constexpr size_t ObjectNameLimit = 200;
  static constexpr size_t NameLimit = 255;

  // Three numbers, 0 where the line has none.
  static void Point(OBJSCAN::CURSOR& cursor, std::vector<FILEPOINT>& list) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    for (float& value : xyz)
      if (!cursor.Float(value)) break;
    list.push_back(FILEPOINT{xyz[0], xyz[1], xyz[2]});
  }

  static GRPPOINT Copy(const std::vector<FILEPOINT>& list, int64_t place) {
    const FILEPOINT& point = list[size_t(place)];
    return GRPPOINT(point.x, point.y, point.z, static_cast<int>(place));
  }

  // "# object NAME": the name is read only when the line is written that way
  // (a comment that merely mentions an object gives an unnamed element).
  void NewObject(std::string_view line) {
    QUORL::DEBUG::PrintLineW(1, Source, u"GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NAME");
    std::string name;
    OBJSCAN::CURSOR cursor(line);
    if (cursor.Take('#') && cursor.Word() == "object") name = OBJSCAN::Bounded(cursor.Word(), ObjectNameLimit);

    CloseElement();
    totalPositions += static_cast<int64_t>(positions.size());
    totalNormals += static_cast<int64_t>(normals.size());
    totalTextureCoordinates += static_cast<int64_t>(textureCoordinates.size());
    positions.clear();
    normals.clear();
    textureCoordinates.clear();
    if (section + 1 < sections.size()) section++;
    ReservePoints();

    StartElement(name);
    QUORL::DEBUG::Print(1, Source, "GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_NAME : %s ", name.c_str());
  }

  void StartElement(const std::string& name) {
    GRPFACTORY* graphics = OBJFILE::Graphics();
    GRPELEMENT* element = graphics ? graphics->CreateElement() : new GRPELEMENT();
    GRPMESH* mesh = graphics ? graphics->CreateMesh() : new GRPMESH();
    element->SetMesh(mesh);
    // AddElement hangs the element on a new node under the root.
    object->AddElement(element);
    element->SetName(name.c_str());
    current = element;
    warnedMalformed = warnedIndex = false;
    skippedFaces = 0;

    // The section's faces go into one block and one list made at its size.
    // A face line of a few bytes makes a face, its points and its share of
    // the mesh's buffers: they hold to the model's budget, and once it is
    // refused no face is made.
    const uint32_t faceLines = sections[section].faces;
    if (!QUORL::MODELBUDGET::Charge(uint64_t(faceLines) * FaceBytes, "its faces", Source)) return;
    ZVECTOR<GRPFACE*>& faces = mesh->GetFaces();
    if (faceLines > faces.GetCapacity() - faces.GetSize()) faces.Resize(faces.GetSize() + faceLines);
    faceBlock = GRPFACE::BLOCK::Create(faceLines);
  }

  void ReservePoints() {
    positions.reserve(sections[section].positions);
    normals.reserve(sections[section].normals);
    textureCoordinates.reserve(sections[section].textureCoordinates);
  }

  // Lines that need an element before any "# object" get one named after
  // the file.
  GRPELEMENT* Current() {
    if (!current) StartElement(PathFileName(path));
    return current;
  }

  void CloseElement() {
    if (faceBlock) faceBlock->Release();
    faceBlock = nullptr;
    if (!current) return;
    GRPMESH* mesh = current->GetMesh();
    if (mesh && !mesh->GetFaces().IsEmpty()) mesh->SetFaceBuffers();
    if (skippedFaces > 1)
      QUORL::DEBUG::Print(3, Source, "%u faces of element \"%s\" skipped", skippedFaces, current->GetName().c_str());
    current = nullptr;
  }

  // A 1-based index of the file to a 0-based place in the current list, or
  // -1 when it names no point there (0, or past either end).
  static int64_t Place(int64_t index, size_t count, int64_t earlierTotal) {
    const int64_t size = static_cast<int64_t>(count);
    const int64_t local = index < 0 ? index + size + 1 : index - earlierTotal;
    return local >= 1 && local <= size ? local - 1 : -1;
  }

  void Face(OBJSCAN::CURSOR& cursor) {
    GRPELEMENT* element = Current();
    int64_t numbers[9];
    bool complete = true;
    for (int corner = 0; corner < 3 && complete; corner++) {
      int64_t* n = numbers + 3 * corner;
      complete =
          cursor.Integer(n[0]) && cursor.Take('/') && cursor.Integer(n[1]) && cursor.Take('/') && cursor.Integer(n[2]);
    }
    if (!complete) {
      Skip(warnedMalformed, "each of its three corners needs position/texture/normal indices (\"1/1/1\")");
      return;
    }

    int64_t at[9];
    for (int corner = 0; corner < 3; corner++) {
      at[3 * corner] = Place(numbers[3 * corner], positions.size(), totalPositions);
      at[3 * corner + 1] = Place(numbers[3 * corner + 1], textureCoordinates.size(), totalTextureCoordinates);
      at[3 * corner + 2] = Place(numbers[3 * corner + 2], normals.size(), totalNormals);
    }
    for (int64_t place : at)
      if (place < 0) {
        Skip(warnedIndex, "an index is 0 or names no point of its object");
        return;
      }

    if (QUORL::MODELBUDGET::Refused()) return;
    GRPPOINT corners[3], coordinates[3], cornerNormals[3];
    for (int corner = 0; corner < 3; corner++) {
      corners[corner] = Copy(positions, at[3 * corner]);
      coordinates[corner] = Copy(textureCoordinates, at[3 * corner + 1]);
      cornerNormals[corner] = Copy(normals, at[3 * corner + 2]);
    }
    // A block made for the section has room for every face line of it.
    GRPFACE* face = faceBlock ? faceBlock->Add(corners, coordinates, cornerNormals) : nullptr;
    if (!face) face = new GRPFACE(corners, coordinates, cornerNormals);
    face->normal = GRPVECTOR(cornerNormals[0].x, cornerNormals[0].y, cornerNormals[0].z);

    ZVECTOR<GRPFACE*>& faces = element->GetMesh()->GetFaces();
    // Made at the section's size; should it still fill, it grows by
    // doubling: a fixed step would copy it once per few faces.
    if (faces.GetSize() == faces.GetCapacity()) faces.Resize(faces.GetCapacity() < 16 ? 16 : faces.GetCapacity() * 2);
    faces.Add(face);
  }

  // The first skipped face of each kind in an element is logged.
  void Skip(bool& warned, const char* reason) {
    skippedFaces++;
    if (warned) return;
    warned = true;
    QUORL::DEBUG::Print(3, Source, "Face on line %u skipped: %s", lineNumber, reason);
  }

  void Group(OBJSCAN::CURSOR& cursor) {
    GRPELEMENT* element = Current();
    const std::string name = OBJSCAN::Bounded(cursor.Word(), NameLimit);
    if (!name.empty()) element->SetName(name.c_str());
    const GRPSTRING wide(name);
    QUORL::DEBUG::PrintW(1, Source, u"GRPFILE3DWAVEFRONTFILESECTION_GROUP_NAME : %s ", wide.Get() ? wide.Get() : u"");
  }

  // An unknown (or missing) name clears the node's material.
  void UseMaterial(OBJSCAN::CURSOR& cursor) {
    GRPELEMENT* element = Current();
    const std::string name = OBJSCAN::Bounded(cursor.Word(), NameLimit);
    GRPMATERIAL* material = name.empty() ? nullptr : GRPMATERIALLIBRARY::GetInstance()->FindMaterial(name.c_str());
    if (element->GetNode()) element->GetNode()->SetMaterial(material);
    QUORL::DEBUG::Print(1, Source, "GRPFILE3DWAVEFRONTFILESECTION_ELEMENT_MATERIAL : %s ", name.c_str());
  }

  GRPFILE3DOBJ& reader;
  GRPOBJECT* object;
  const std::string& path;
  GRPELEMENT*& current;
  const std::vector<SECTIONSIZE>& sections;
  size_t section = 0;
  GRPFACE::BLOCK* faceBlock = nullptr;
  std::vector<FILEPOINT> positions, normals, textureCoordinates;
  int64_t totalPositions = 0, totalNormals = 0, totalTextureCoordinates = 0;
  uint32_t lineNumber = 0;
  uint32_t skippedFaces = 0;
  bool warnedMalformed = false;
  bool warnedIndex = false;
  bool libraryRead = false;
};

}  // namespace

GRPOBJECT* GRPFILE3DOBJ::Load(const std::string& file) {
  const std::string modelPath = file;
  bool madeTarget = false;
  if (!object) {
    object = new GRPOBJECT();
    madeTarget = true;
  }
  if (!object->GetRootNode()) object->SetRootNode(object->CreateNode());
  currentElement = nullptr;

  // The file is read twice, a piece at a time: once to count each
  // section's lines, once to build.
  const std::unique_ptr<GRPFILE> handle = OBJFILE::Open(RESOURCEFOLDERS::Instance()->GetFolder("graphics") + modelPath);
  SECTIONCOUNTER counter;
  const bool counted = handle && OBJFILE::ForEachLine(*handle, counter);
  bool read = counted;
  if (counted) {
    OBJBUILD build(*this, object, modelPath, currentElement, counter.sections);
    read =
        OBJFILE::ForEachLine(*handle, [&build](std::string_view line, uint32_t number) { build.Line(line, number); });
    build.Finish();
    handle->Close();
  }
  if (!read) {
    if (handle)
      QUORL::DEBUG::Print(3, Source, "Cannot read %s", modelPath.c_str());
    else
      QUORL::DEBUG::Print(3, Source, "Cannot open %s", modelPath.c_str());
    if (madeTarget) {
      delete object;
      object = nullptr;
    }
    return nullptr;
  }

  object->SetProgram(GRPSHADERLIBRARY::Find("Texture"));
  return object;
}
