// QUORL::MATERIAL: the entity layer's surface description, and the material
// library that owns every material, texture and image made through it.
//
// A material holds textures in numbered map slots; a slot number is also the
// texture unit its texture is bound on (plus 22 for each further
// sub-material), where the entity programs put the matching sampler.
//
// The library finds materials by name and textures by description, so a
// description decodes once for the whole run. The load thread and the main
// thread use it at once during start-up: a re-entrant lock guards it (Get
// reads a file, which creates a material, which makes textures).
//
// Material files are JSON objects (CreateFromJSON, LoadFile):
//   "name" text (absent: the material is named with the whole text),
//   "cutoff" and "dissolve" numbers (read only from a leading digit or '-'),
//   "blending" (on unless "", "no" or "false"), and the texture keys
//   "albedo"/"diffuse" 0, "normal" 1, "metallic" 2, "roughness" 3,
//   "displacement" 4, "emissive" 5, "opacity" 6, "ambientocclusion" 7,
// applied in key byte order, so "diffuse" wins over "albedo". Every
// texture name in a material text, and every layer name of a layered file,
// is held to the rule for names read from files (TEXTURE::DescriptionAccepted):
// a refused one leaves its slot empty, with a log line naming the file (or
// the text's "from") and the name.
//
// Sections: the material; the library.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ANIMATION.h"
#include "COLOR.h"

class ZMUTEX;

namespace QUORL {

class IMAGE;
class SHADER;
class TEXTURE;

// ================================================================ the material

class MATERIAL : public ANIMATION::ANIMABLE {
 public:
  static constexpr int32_t SubMaterialUnitStep = 22;

  MATERIAL() = default;
  MATERIAL(const MATERIAL&) = default;
  MATERIAL& operator=(const MATERIAL&) = default;
  ~MATERIAL() override = default;

  bool HasTexture(int32_t slot) const { return textures.count(slot) != 0; }
  TEXTURE* GetTexture(int32_t slot) const;
  void SetTexture(int32_t slot, TEXTURE* texture) { textures[slot] = texture; }
  // The library's texture of the description, named by the description.
  void SetTextureFromFile(int32_t slot, const std::string& description);
  // Into the slot numbered by the slots held now.
  void AddTexture(const std::string& description);
  void AddTexture(TEXTURE* texture);
  // Every texture's current frame (sprite cells and animations follow it).
  void SetFrame(float frame);

  // Uniforms and textures of sub-material index (0 for a single material)
  // for the current program; textures bind even without one. GL thread.
  void Bind(int32_t index);
  // Property 7 sets the base colour's red, green and blue.
  void Animate(const ANIMATION::CHANNEL* channel) override;

  static std::string GetMapSlotName(int32_t slot);

  // Shapes drawn with the current program, their vertex arrays made once per
  // GL context. The unit cube: 36 vertices of position, normal and texture
  // coordinates (attributes 0, 1, 2), every value negated, GL_TRIANGLES; its
  // vertex array stays bound. The screen quad: 4 vertices of position and
  // texture coordinates (attributes 0, 1) as a triangle strip covering clip
  // space; vertex array 0 is bound afterwards.
  static void DrawUnitCube();
  static void DrawScreenQuad();

  const std::map<int32_t, TEXTURE*>& GetTextures() const { return textures; }
  const std::string& GetName() const { return name; }
  void SetName(const std::string& value) { name = value; }

  // Seven factors, all 1: the fifth is the dissolve factor of material
  // files, the seventh the metallic factor of model readers.
  float factors[7] = {1, 1, 1, 1, 1, 1, 1};
  float smallFactor = 0.05f;
  bool doubleSided = false;
  COLOR colour1;
  COLOR baseColour;
  COLOR colour3;
  COLOR emissiveColour;
  COLOR colour5;
  float emissiveFactor = 1.0f;
  float scalars[2] = {1, 1};
  float scalar = 0;
  bool blending = false;
  float cutoff = 0.5f;

  class LIBRARY;

 private:
  std::string name;
  std::map<int32_t, TEXTURE*> textures;  // not owned
};

// ================================================================ the library

class MATERIAL::LIBRARY {
 public:
  // Made on first use, with the texture root "resources/graphics/".
  static LIBRARY* Instance();
  // Deletes every material, then every texture, then every image; the next
  // Instance makes a new library. Makes no GL call.
  static void Destroy();

  // The texture root (and the shader files' root) := folder + '/'.
  void SetRoot(const std::string& folder);

  // Null for an unknown name; nothing is entered.
  MATERIAL* Find(const std::string& name);
  // The material of the name, made and entered when there is none.
  MATERIAL* Create(const std::string& name);
  // The material file of the name under the texture root when there is one
  // (a file whose text opens a JSON object: pictures live there too);
  // otherwise Create (name), and a material made just now gets the name as
  // a texture description in its first free slot.
  MATERIAL* Get(const std::string& name);
  // Enters the material under its name; one it replaces stays owned.
  void Register(MATERIAL* material);
  MATERIAL* CreateFromTextures(const std::string& name, const std::vector<std::pair<int32_t, std::string>>& slots);
  // Each description a new texture in slots 0, 1, 2 ...
  MATERIAL* CreateFromFiles(const std::string& name, const std::vector<std::string>& descriptions);
  MATERIAL* CreateCubeMapMaterial(const std::string& name, const std::vector<std::string>& faces);

  // The texture of the description, made once: a description that fails is
  // entered all the same (a texture without image) and never tried again.
  TEXTURE* GetTexture(const std::string& description);
  TEXTURE* FindTexture(const std::string& name);
  // An empty texture named name when there is none (readers attach images).
  TEXTURE* GetOrAddTexture(const std::string& name);
  TEXTURE* GetTextureFromBase64(const std::string& name, const std::vector<std::string>& chunks);
  TEXTURE* GetTextureFromBase64(const std::string& name, const std::string& chunk) {
    return GetTextureFromBase64(name, std::vector<std::string>{chunk});
  }
  TEXTURE* GetTextureFromFile(const std::string& name, const std::vector<std::string>& chunks) {
    return GetTextureFromBase64(name, chunks);
  }
  void RegisterTexture(TEXTURE* texture);

  // The image cache's image of the name, else made from the texture root +
  // name and cached; null when none can be made.
  IMAGE* GetImage(const std::string& name);
  IMAGE* FindImage(const std::string& name);
  // Enters an image the library then owns under its path.
  void RegisterImage(IMAGE* image);
  // Takes over an image nobody else deletes any more (one the image cache
  // let go of when a newer one took its name).
  void AdoptImage(IMAGE* image);

  // Material files.
  // `from` names where the text was read (a file) in refusal lines; the
  // material's name when it is empty.
  MATERIAL* CreateFromJSON(const std::string& text, const std::string& from = std::string());
  MATERIAL* LoadFile(const std::string& name);
  MATERIAL* CreateFromFolder(const std::string& folder);
  MATERIAL* CreateLayered(const std::string& path);
  // Image-based lighting from an equirectangular float image (the HDR
  // reader's): a material named after the image holding the environment
  // cube (slot 9, 512 per face), the diffuse irradiance cube (10, 32, six
  // levels), the GGX-prefiltered cube (11, 128, five levels at roughness
  // l / 4) and the process's one BRDF table "brdf" (12, 512 x 512). The
  // textures are registered as the image name, + "_irradiance",
  // + "_prefilter" and "brdf". Afterwards framebuffer 0 is bound, depth
  // test, culling and blending are off and the viewport is the one before.
  // GetEnvironment finds the material made before, else builds and
  // registers it; null (nothing registered) for an image that cannot be
  // read or has no float pixels.
  MATERIAL* GetEnvironment(const std::string& name);
  MATERIAL* CreateEnvironment(IMAGE* image);
  MATERIAL* CreateEnvironment(const std::string& name);
  TEXTURE* ConvoluteIrradiance(TEXTURE* environment, uint32_t framebuffer);
  TEXTURE* PrefilterEnvironment(TEXTURE* environment, uint32_t framebuffer);
  // The registered "brdf" table, rendered with that framebuffer when there
  // is none yet.
  TEXTURE* CreateBRDFTable(uint32_t framebuffer);
  // An unregistered table "brdf" of that size drawn by the program with its
  // own framebuffer (RGB float).
  TEXTURE* CreateBRDFTable(int32_t width, int32_t height, SHADER* program);

  size_t GetMaterialCount();
  size_t GetTextureCount();

 private:
  LIBRARY() = default;
  ~LIBRARY();
  LIBRARY(const LIBRARY&) = delete;
  LIBRARY& operator=(const LIBRARY&) = delete;

  // The lock of the maps, held only while they are read or changed, never
  // while a picture decodes.
  static ZMUTEX* Lock();
  // Enters the texture under the description unless another thread entered
  // one first (this one is then deleted); the one entered.
  TEXTURE* EnterFirst(const std::string& description, TEXTURE* texture);

  std::map<std::string, MATERIAL*> materials;
  std::map<std::string, TEXTURE*> textures;
  std::map<std::string, IMAGE*> images;
  // Entries replaced in the maps, and images let go of by the cache: still
  // the library's to delete.
  std::vector<MATERIAL*> retiredMaterials;
  std::vector<TEXTURE*> retiredTextures;
  std::vector<IMAGE*> retiredImages;
};

}  // namespace QUORL
