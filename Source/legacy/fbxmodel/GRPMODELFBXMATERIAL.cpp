// GRPMODELFBX: materials, textures and videos, made in the material library.
#include <algorithm>

#include "GRPIMAGE.h"
#include "GRPMATERIAL.h"
#include "GRPMODELFBX.h"
#include "GRPTEXTURE.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"
#include "ZVECTOR.h"

namespace {

// Alpha is fixed at 1 whatever the line holds, since only the three vector parts are taken.
GRPCOLOR Colour(const FBXNODE* line) {
  const GRPVECTOR v = line->GetVector();
  return GRPCOLOR(v.x, v.y, v.z, 1.0f);
}

// Property 0 of a "P:" line is the name and 1 to 3 describe the type, so the value is at 4: in P:
// "Opacity", "double", "Number", "",0.5 it is 0.5.
float Number(const FBXNODE* line) { return static_cast<float>(FBX::ToDouble(line->GetProperty(4))); }

// Takes one "P:" line and compares its name with the known ones; a name without a match changes
// nothing, so the material keeps its default. Lines arrive in file order, so when a record holds
// both spellings of a value, such as "Ambient" and "AmbientColor", the later one wins.
void ReadMaterialProperty(const FBXNODE* line, GRPMATERIAL* material) {
  GRPMATERIALATTRIBUTES& attributes = material->GetAttributes();
  const std::string& name = line->GetProperty(0);
  if (name == "ShadingModel")
    material->SetShadingModel(GRPSTRING(line->GetProperty(4)));
  else if (name == "EmissiveFactor")
    attributes.SetEmissiveFactor(Number(line));
  else if (name == "AmbientColor" || name == "Ambient")
    attributes.SetAmbient(Colour(line));
  else if (name == "DiffuseColor" || name == "Diffuse")
    attributes.SetDiffuse(Colour(line));
  else if (name == "BumpFactor")
    attributes.SetBumpFactor(Number(line));
  else if (name == "TransparentColor")
    attributes.SetTransparentColor(Colour(line));
  else if (name == "SpecularColor")
    attributes.SetSpecular(Colour(line));
  else if (name == "SpecularFactor")
    attributes.SetSpecularFactor(Number(line));
  else if (name == "ShininessExponent")
    attributes.SetSpecularLevel(Number(line));
  else if (name == "Emissive")
    attributes.SetEmissive(Colour(line));
  else if (name == "Shininess")
    attributes.SetShininessExponent(Number(line));
  else if (name == "Opacity")
    attributes.SetOpacity(Number(line));
  else if (name == "Reflectivity")
    attributes.SetReflectivity(Number(line));
}

// The path is taken by value because the slashes are changed in place. Backslashes are turned
// first so that a path written on Windows splits on every platform: "art\wood.png" becomes
// "art/wood.png", whose file name is "wood.png".
std::string FileNameOf(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return PathFileName(path);
}

}  // namespace

// The library is shared and goes by name, while ids belong to one document, so the name decides
// whether a material is reused or made. Returns null for a null record or when the library cannot
// make the material.
GRPMATERIAL* GRPMODELFBX::ParseMaterial(FBXNODE* record) {
  if (!record) return nullptr;
  const uint64_t id = FBX::ToUInt64(record->GetProperty(0));
  const std::string& name = record->GetProperty(1);
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  // A material another model made keeps what that model gave it.
  if (GRPMATERIAL* known = library->FindMaterial(name.c_str())) {
    // The id is entered for a reused material too, so that this document's id leads to the shared
    // one.
    animatables[id] = known;
    return known;
  }
  // Bodies are parsed on demand: without this call the children list would still be empty and the
  // loop below would do nothing. A second call on the same record returns at once.
  ParseBody(record);
  GRPMATERIAL* material = library->CreateMaterial(name.c_str());
  if (!material) return nullptr;
  material->SetID(static_cast<int64_t>(id));
  for (FBXNODE* child : record->children) {
    if (child->name == "ShadingModel:") {
      material->SetShadingModel(GRPSTRING(child->GetProperty(0)));
    } else if (child->name == "MultiLayer:") {
    } else if (child->name == "Properties70:") {
      // The nested block has a body of its own, which parsing the record only measured.
      ParseBody(child);
      for (FBXNODE* line : child->children) ReadMaterialProperty(line, material);
    } else {
      animatables[id] = material;
    }
  }
  return material;
}

// Builds either a cube map from six face files or a plain texture from one file name, and prefers
// what the library already has. A record that gives neither returns null.
GRPTEXTURE* GRPMODELFBX::ParseTexture(FBXNODE* record) {
  if (!record) return nullptr;
  const uint64_t id = FBX::ToUInt64(record->GetProperty(0));
  const std::string& name = record->GetProperty(1);
  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  ParseBody(record);

  static const char BITMAP[] = "3dsMax|parameters|bitmapName";
  static const char* const FACES[6] = {
      "3dsMax|parameters|bitmapName|bitmapName[0]", "3dsMax|parameters|bitmapName|bitmapName[1]",
      "3dsMax|parameters|bitmapName|bitmapName[2]", "3dsMax|parameters|bitmapName|bitmapName[3]",
      "3dsMax|parameters|bitmapName|bitmapName[4]", "3dsMax|parameters|bitmapName|bitmapName[5]"};
  // Where face file [i] goes among the six slots of the cube map.
  static const int SLOTS[6] = {3, 2, 1, 0, 4, 5};

  bool cube = false;
  // Six empty names up front let the faces arrive in any order; a face the record does not name
  // stays empty.
  std::vector<std::string> faces(6);
  for (FBXNODE* child : record->children) {
    if (child->name != "Properties70:") continue;
    ParseBody(child);
    for (FBXNODE* line : child->children) {
      const std::string& kind = line->GetProperty(0);
      // The whole string must match. The indexed face names begin with the same text but are not
      // equal to it, so they go on to the face test.
      if (kind == BITMAP) {
        cube = true;
        continue;
      }
      // Face lines count only after the bare bitmapName line has marked the texture as a cube.
      if (!cube) continue;
      // File [0] goes to slot 3 and file [3] to slot 0, while files [4] and [5] keep their places.
      for (int i = 0; i < 6; i++)
        if (kind == FACES[i]) faces[SLOTS[i]] = FileNameOf(line->GetProperty(4));
    }
  }

  GRPTEXTURE* texture = nullptr;
  if (cube) {
    // A cube another model made is taken as it is: making it again would
    // leave a second material nobody keeps.
    if (!library->FindMaterial(name.c_str()) && !library->CreateCubeMapMaterial(faces, name.c_str())) return nullptr;
    texture = library->FindTexture(name.c_str());
    // When no texture carries the cube's name, the first texture of the material of that name is
    // used.
    if (!texture)
      if (GRPMATERIAL* material = library->FindMaterial(name.c_str())) texture = material->GetTexture(0);
  } else if (FBXNODE* file = record->FindChild("RelativeFilename:")) {
    if (!file->GetProperty(0).empty()) {
      // Only the bare name is the key, so records that reach "wood.png" through different folders
      // share one texture.
      const std::string fileName = FileNameOf(file->GetProperty(0));
      texture = library->FindTexture(fileName.c_str());
      if (!texture) texture = library->CreateTexture(fileName.c_str());
    }
  }
  // The map follows the result: an entry left under this id from before is replaced, or removed
  // when there is no texture.
  if (texture)
    animatables[id] = texture;
  else
    animatables.erase(id);
  return texture;
}

// Tries the sources in turn: the picture embedded in the record, the library, then a file in the
// graphics folder. Returns null when all of them fail.
GRPIMAGE* GRPMODELFBX::ParseVideo(FBXNODE* record) {
  if (!record) return nullptr;
  ParseBody(record);
  std::string path;
  ZVECTOR<std::string> pieces;
  bool content = false;
  for (FBXNODE* child : record->children) {
    if (child->name == "Filename:") {
      path = child->GetProperty(0);
    } else if (child->name == "Content:") {
      content = true;
      // Data may start on the "Content:" line itself; continuation lines
      // (a comma, then a quoted piece) have no name.
      for (const std::string& piece : child->properties)
        if (!piece.empty()) pieces.Add(piece);
    } else if (content) {
      // The first named line after the data ends the walk. "Filename:" is tested earlier in the
      // chain, so one directly after the data is still read.
      if (!child->name.empty()) break;
      if (!child->GetProperty(0).empty()) pieces.Add(child->GetProperty(0));
    }
  }

  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  const std::string fileName = FileNameOf(path);
  GRPIMAGE* image = nullptr;
  // Empty pieces were dropped above, so a "Content:" line that carries no data does not count as
  // an embedded picture.
  if (pieces.GetSize() > 0) {
    image = new GRPIMAGE;
    image->SetPath(fileName);
    if (image->LoadFromBase64(pieces)) {
      library->AddImage(image);
    } else {
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPMODELFBX::ParseVideo", "Embedded picture %s unreadable",
                          fileName.c_str());
      // An unreadable picture was never added to the library, so it is freed here. The null sends
      // the search on to the file name below.
      delete image;
      image = nullptr;
    }
  } else if (content) {
    // With an empty "Content:" the path is first looked up exactly as written, before the bare
    // name is tried.
    image = library->FindImage(path.c_str());
  }
  // An empty name is kept out because graphics + "" would name the folder itself.
  if (!image && !fileName.empty()) {
    image = library->FindImage(fileName.c_str());
    // The bare name is read from the graphics folder: held to the rule for
    // names read from files there (a link at it may not lead out).
    const std::string& graphics = RESOURCEFOLDERS::Instance()->GetFolder("graphics");
    if (!image && NameAccepted("GRPMODELFBX::ParseVideo", filePath, fileName, graphics)) {
      image = GRPIMAGEFACTORY::GetInstance()->CreateImage(graphics + fileName);
      if (image) library->AddImage(image);
    }
  }
  return image;
}
