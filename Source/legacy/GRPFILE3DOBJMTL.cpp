// GRPFILE3DOBJ::LoadMaterialLibrary: the MTL file a model names, read into
// the material library.
#include <memory>
#include <mutex>
#include <string>

#include "GRPFILE3DOBJ.h"
#include "GRPIMAGE.h"
#include "GRPMATERIAL.h"
#include "GRPTEXTURE.h"
#include "LOG.h"
#include "OBJFILE.h"
#include "OBJSCAN.h"
#include "RESOURCEFOLDERS.h"

namespace {

const char* const Source = "GRPFILE3DOBJ::LoadMaterialLibrary";

// The material a "newmtl" line starts, registered in the library; null when
// the line has no name or the library already holds one of that name (the
// first of a name stays, and the lines of this one are skipped).
GRPMATERIAL* StartMaterial(GRPMATERIALLIBRARY* library, const std::string& name) {
  if (name.empty()) {
    QUORL::DEBUG::Print(3, Source, "A \"newmtl\" line without a name: its lines are skipped");
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> hold(library->GetLock());
  if (library->FindMaterial(name.c_str())) {
    QUORL::DEBUG::Print(1, Source, "Material %s is already in the library: this definition is skipped", name.c_str());
    return nullptr;
  }
  auto* material = new GRPMATERIAL(name.c_str());
  library->AddMaterial(material);
  return material;
}

// Three numbers (0 where the line has none) and alpha 1.
GRPCOLOR Colour(OBJSCAN::CURSOR& cursor) {
  float rgb[3] = {0.0f, 0.0f, 0.0f};
  for (float& value : rgb)
    if (!cursor.Float(value)) break;
  return GRPCOLOR(rgb[0], rgb[1], rgb[2], 1.0f);
}

// "map_Kd": the picture becomes the material's next texture layer; the
// texture, named by its path below "graphics", belongs to the library.
void AddDiffuseMap(GRPMATERIALLIBRARY* library, GRPMATERIAL* material, const std::string& folder, std::string_view file,
                   const std::string& mtlPath) {
  std::string relative;
  if (!OBJSCAN::ResolveBelowGraphics(folder, file, relative)) {
    QUORL::DEBUG::Print(3, Source, "Texture \"%s\" refused: textures must lie below the graphics folder",
                        std::string(file).c_str());
    return;
  }
  if (!NameAccepted(Source, mtlPath, relative, RESOURCEFOLDERS::Instance()->GetFolder("graphics"))) return;
  std::unique_ptr<GRPIMAGE> image(
      GRPIMAGEFACTORY::GetInstance()->CreateImage(RESOURCEFOLDERS::Instance()->GetFolder("graphics") + relative));
  if (!image) {
    QUORL::DEBUG::Print(3, Source, "Cannot load texture %s", relative.c_str());
    return;
  }
  auto* texture = new GRPTEXTURE();
  texture->SetName(relative.c_str());
  if (!texture->CreateFromImage(image.get(), 0)) {
    QUORL::DEBUG::Print(3, Source, "Texture %s holds no picture", relative.c_str());
    delete texture;
    return;
  }
  library->AddTexture(texture);
  material->AddTexture(texture);
}

// One line of a material's block, its tabs already removed.
void MaterialLine(GRPMATERIALLIBRARY* library, GRPMATERIAL* material, const std::string& folder, std::string_view line,
                  const std::string& mtlPath) {
  OBJSCAN::CURSOR cursor(line);
  const std::string_view keyword = cursor.Word();
  GRPMATERIALATTRIBUTES& attributes = material->GetAttributes();
  if (keyword == "d") {
    float dissolve = 0.0f;
    cursor.Float(dissolve);
    attributes.SetDissolve(dissolve);
  } else if (keyword == "illum") {
    int64_t model = 0;
    cursor.Integer(model);
    attributes.SetIllumination(model != 0);
  } else if (keyword == "Ka") {
    attributes.SetAmbient(Colour(cursor));
  } else if (keyword == "Kd") {
    attributes.SetDiffuse(Colour(cursor));
  } else if (keyword == "Ks") {
    attributes.SetSpecular(Colour(cursor));
  } else if (keyword == "Ke") {
    attributes.SetEmissive(Colour(cursor));
  } else if (keyword == "map_Kd") {
    AddDiffuseMap(library, material, folder, cursor.Word(), mtlPath);
  }
  // "Ns", "Ni", "Tr" and everything else change nothing.
}

}  // namespace

bool GRPFILE3DOBJ::LoadMaterialLibrary(const std::string& name, const std::string& modelPath) {
  const std::string folder = OBJSCAN::FolderOf(modelPath);
  std::string relative;
  if (!OBJSCAN::ResolveBelowGraphics(folder, name, relative)) {
    QUORL::DEBUG::Print(3, Source, "Material library \"%s\" refused: it must lie below the graphics folder",
                        name.c_str());
    return false;
  }
  if (!NameAccepted(Source, modelPath, relative, RESOURCEFOLDERS::Instance()->GetFolder("graphics"))) return false;
  uint32_t bytes = 0;
  const std::string path = RESOURCEFOLDERS::Instance()->GetFolder("graphics") + relative;
  std::unique_ptr<GRPFILE> file = OBJFILE::Read(path, bytes);
  if (!file) {
    QUORL::DEBUG::Print(3, Source, "Cannot open material library %s", relative.c_str());
    return false;
  }

  GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::GetInstance();
  bool inBlock = false;             // after a "newmtl" line, until the next line that mentions "newmtl"
  GRPMATERIAL* material = nullptr;  // null in a block that is skipped
  std::string line;
  OBJSCAN::ForEachLine(reinterpret_cast<const char*>(file->GetData()), bytes, [&](std::string_view raw, uint32_t) {
    if (inBlock && raw.find("newmtl") != std::string_view::npos) inBlock = false;
    if (!inBlock) {
      OBJSCAN::CURSOR cursor(raw);
      if (cursor.Word() != "newmtl") return;
      inBlock = true;
      material = StartMaterial(library, std::string(cursor.Word()));
      return;
    }
    if (!material) return;
    line.clear();
    for (char c : raw)
      if (c != '\t') line += c;
    MaterialLine(library, material, folder, line, relative);
  });
  file->Close();
  return true;
}
