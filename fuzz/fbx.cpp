// The text FBX reader over any bytes: the block grammar over its own copy of
// the text, the object index, and every record parser on every object block
// whatever its kind. Nothing is read outside the text or a block's body, and
// no "*N" count allocates more than its body can hold.
#include <cstdlib>
#include <string>

#include "FUZZ.h"
#include "MODELFBX.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  QUORL::MODELFBX reader;
  reader.SetFileName("fuzz.fbx");
  std::string error;
  reader.CheckFormat(text.c_str(), error);
  reader.CreateObject(0);
  reader.ReadBlocks(text);
  reader.ParseGlobalSettings();
  QUORL::FBX::BLOCK* objects = reader.FindTopLevel("Objects:", 6);
  if (!objects || !reader.IndexObjects(objects)) return 0;
  for (QUORL::FBX::BLOCK* block : objects->children) {
    if (reader.FindBlock(block->id) != block) continue;  // replaced by a later block of its id
    reader.ParseModel(block);
    QUORL::FBX::GEOMETRY* geometry = reader.ParseGeometry(block);
    for (const auto& [kind, layer] : geometry->layers)
      if (layer->kind != kind) std::abort();
    reader.ParseMaterial(block);
    reader.ParseTexture(block);
    reader.ParseVideo(block);
    reader.ParseCamera(block);
    reader.ParseLight(block);
    reader.ParseSkin(block);
    const QUORL::FBX::CLUSTER* cluster = reader.ParseCluster(block);
    if ((!cluster->transform.empty() && cluster->transform.size() != 16) ||
        (!cluster->transformLink.empty() && cluster->transformLink.size() != 16))
      std::abort();
  }
  return 0;
}
