// GRPMATERIAL: how a surface of the retained layer is shaded: an attribute
// block (colours and factors, sent as the programs' material matrix) and
// texture layers by small index, which is also the unit each layer's texture
// binds to (0 diffuse, 1 specular, 2 normal, 4 opacity, 5 bump, 6 reflection,
// 10 emissive). Textures are not owned: the material library owns them.
//
// GRPMATERIALLIBRARY: the process-wide registry of materials and textures by
// name, which owns what is registered in it. It loads textures from the
// "graphics" folder (a plain file or "sprite(file,cols,rows[,colOff,rowOff,
// e,f])"), puts a magenta placeholder in place of a picture that cannot be
// opened, and keeps the images that model files carry by path (not owned).
// Its maps are guarded by a re-entrant lock: model-reading threads and the
// main thread use it at once.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "GRPMATERIALATTRIBUTES.h"
#include "GRPNODE.h"
#include "GRPSTRING.h"

class GRPTEXTURE;
class GRPIMAGE;

// ---------------------------------------------------------------- GRPMATERIAL

class GRPMATERIAL : public GRPANIMATABLE {
 public:
  static constexpr int KIND = 17;
  typedef std::map<int32_t, GRPTEXTURE*> LAYERS;

  // White diffuse colour, black specular and ambient, no emission,
  // shininess and its exponent 1; the block is marked changed.
  explicit GRPMATERIAL(const char* name = nullptr);
  ~GRPMATERIAL() override;
  GRPMATERIAL(const GRPMATERIAL&) = delete;
  GRPMATERIAL& operator=(const GRPMATERIAL&) = delete;

  // Codes 5-13 (colours by channel 2/15 red, 3/16 green, 4/17 blue, 18
  // alpha; any other channel changes nothing yet is accepted); false for any
  // other property.
  bool SetAnimatedProperty(GRPSUBJECT* source, int32_t type, int32_t channel, double value, double base) override;

  // Stores under the layer index equal to the layer count, replacing what
  // is there.
  bool AddTexture(GRPTEXTURE* texture);
  // Loads through the library (the name as key and file) and stores the
  // result as above, null included.
  bool AddTexture(const GRPSTRING& name);
  void SetTexture(int32_t layer, GRPTEXTURE* texture) { layers[layer] = texture; }
  GRPTEXTURE* GetTexture(int32_t layer) const;
  bool HasTexture(int32_t layer) const { return layers.count(layer) != 0; }
  LAYERS& GetTextures() { return layers; }
  int32_t GetLayerCount() const { return static_cast<int32_t>(layers.size()); }

  // Binds each layer's texture on the unit of its index (main thread).
  bool BindTextures();
  // Frame mode, then frame, to each layer's texture.
  bool SetTexturesFrame(float frame, uint8_t mode);
  // False at the first texture that has not reached its end (later ones are
  // not asked); true without layers.
  bool TakeTexturesChanged();

  GRPMATERIALATTRIBUTES& GetAttributes() { return attributes; }
  void SetAttributes(GRPMATERIALATTRIBUTES block) { attributes.CopyFrom(block); }
  void SetShadingModel(const GRPSTRING& label) { shadingModel = label; }
  GRPSTRING& GetShadingModel() { return shadingModel; }

  // Drawn among the transparent elements when the opacity is below 1.
  bool IsTransparent() const { return attributes.GetOpacity() < 1.0f; }

 private:
  LAYERS layers;
  GRPMATERIALATTRIBUTES attributes;
  GRPSTRING shadingModel;
};

// ---------------------------------------------------------------- GRPMATERIALLIBRARY

class GRPMATERIALLIBRARY {
 public:
  typedef std::map<std::string, GRPMATERIAL*> MATERIALS;
  typedef std::map<std::string, GRPTEXTURE*> TEXTURES;
  typedef std::map<std::string, GRPIMAGE*> IMAGES;

  static GRPMATERIALLIBRARY* GetInstance();
  // Deletes the library when there is one; the next GetInstance makes a new one.
  static void DestroyInstance();
  // The library when one exists, else null (never makes one).
  static GRPMATERIALLIBRARY* FindInstance();

  // Whoever walks these maps while other threads may load holds GetLock().
  MATERIALS& GetMaterials() { return materials; }
  TEXTURES& GetTextures() { return textures; }
  IMAGES& GetImages() { return images; }
  std::recursive_mutex& GetLock() { return lock; }

  // The texture registered under the name, else loaded from the "graphics"
  // folder and registered (a magenta placeholder for a file that cannot be
  // opened). Null only for a malformed sprite description.
  GRPTEXTURE* LoadTexture(const char* name, const char* file);
  // The file below "graphics" that LoadTexture opens for a texture given the
  // same text as name and file: a sprite description's file, else the text.
  static std::string FileOfTexture(const std::string& name);
  GRPTEXTURE* CreateTexture(const char* name);
  // Registers under the texture's name; a texture replaced there stays alive
  // until the library ends, as materials may still use it.
  bool AddTexture(GRPTEXTURE* texture);
  GRPTEXTURE* FindTexture(const char* name);
  GRPTEXTURE* FindTextureByFile(const char* file);

  // A new material handed to AddMaterial, returned also when the name was
  // taken: the library then does not keep it and the caller owns it.
  GRPMATERIAL* CreateMaterial(const char* name);
  // Registers only when the name is free; true either way.
  bool AddMaterial(GRPMATERIAL* material);
  GRPMATERIAL* FindMaterial(const char* name);
  GRPMATERIAL* FindMaterial(const GRPSTRING& name) { return FindMaterial(name.ConvertToStdString().c_str()); }
  // As FindMaterial, with a warning for a missing name.
  GRPMATERIAL* Select(const char* name);
  GRPMATERIAL* SelectMaterial(const char* name) { return Select(name); }
  // Takes the entry out without deleting the material.
  bool RemoveMaterial(const char* name);

  // 2: the material existed or was made from a registered texture; 1: made
  // from a newly loaded texture; 0: no texture could be made.
  int CreateMaterialFromFile(const char* file, const char* materialName);
  GRPMATERIAL* CreateMaterialWithTexture(const char* file, const char* name);
  GRPMATERIAL* CreateMaterialForTexture(GRPTEXTURE* texture);
  int CreateCubeMapMaterial(const std::vector<std::string>& files, const char* materialName);
  int CreateCubeMapTexture(const char* file0, const char* file1, const char* file2, const char* file3,
                           const char* file4, const char* file5, const char* name);
  // The registered material (the layers are then ignored), else a new one
  // with each (layer, texture name) pair found or loaded; null, deleting the
  // new material, when a texture cannot be loaded.
  GRPMATERIAL* Load(const char* name, const std::vector<std::pair<int32_t, std::string>>& layerTextures);

  bool AddImage(GRPIMAGE* image);
  GRPIMAGE* FindImage(const char* name);

  // Deletes every texture and material; the images are only forgotten.
  void Clear();

 private:
  GRPMATERIALLIBRARY() = default;
  virtual ~GRPMATERIALLIBRARY();
  GRPMATERIALLIBRARY(const GRPMATERIALLIBRARY&) = delete;
  GRPMATERIALLIBRARY& operator=(const GRPMATERIALLIBRARY&) = delete;

  // Registers under the name; what was there is kept for the end.
  void RegisterTexture(const std::string& name, GRPTEXTURE* texture);
  // Deletes every owned texture once, then forgets them.
  void DeleteTextures();

  MATERIALS materials;
  TEXTURES textures;
  IMAGES images;
  // Replaced textures and the unregistered ones the library made (cube-map
  // materials' layers): deleted with the library.
  std::vector<GRPTEXTURE*> retired;
  std::recursive_mutex lock;
};
