// QUORL::MODELGLTF's scene building: buffer files, materials and their
// textures, nodes with their entities, and skeletons.
//
// Buffers and image files are found next to the model: the texture root,
// the model's folder below it, then the uri. Materials are the material
// library's, shared by name by every model the process loads (a later model
// overwrites what an earlier one set). Every node of the document is built,
// whatever its scenes say.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ENTITY.h"
#include "FACTORY.h"
#include "FILELIMITS.h"
#include "MODELBUDGET.h"
#include "GRPFILE.h"
#include "LOG.h"
#include "MATERIAL.h"
#include "MODELGLTF.h"
#include "MORPH.h"
#include "NODE.h"
#include "OBJECT.h"
#include "RESOURCEFOLDERS.h"
#include "SKELETON.h"
#include "TEXTURE.h"

namespace QUORL {

namespace {

// A file shorter than its buffer's byteLength is padded with zeros, but a
// byteLength far past the file's size is not trusted that far.
constexpr uint64_t MaxPadding = uint64_t(16) << 20;

using GLTF::InRange;

}  // namespace

std::string MODELGLTF::ModelFolder() const {
  const size_t slash = modelPath.find_last_of('/');
  return slash == std::string::npos ? std::string() : modelPath.substr(0, slash);
}

std::string MODELGLTF::InModelFolder(const std::string& name) const {
  const std::string folder = ModelFolder();
  return folder.empty() ? name : folder + "/" + name;
}

std::string GLTF::DecodeURI(const std::string& uri) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  std::string name;
  name.reserve(uri.size());
  for (size_t i = 0; i < uri.size(); i++) {
    const int high = uri[i] == '%' && i + 2 < uri.size() ? hex(uri[i + 1]) : -1;
    const int low = high >= 0 ? hex(uri[i + 2]) : -1;
    if (low < 0) {
      name += uri[i];
      continue;
    }
    name += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return name;
}

bool MODELGLTF::FileOfURI(const std::string& uri, const char* source, std::string& file) const {
  const std::string name = GLTF::DecodeURI(uri);
  const std::string& root = TEXTURE::GetRoot();
  const std::string folder = ModelFolder();
  // A model read from outside the texture root has no folder there; its
  // files are looked for right below the root.
  if (!NameAccepted(source, modelPath.empty() ? fileName : root + modelPath, name,
                    folder.empty() ? root : root + folder + "/", root))
    return false;
  file = InModelFolder(name);
  return true;
}

// ================================================================ buffers

bool MODELGLTF::LoadBufferData() {
  MATERIAL::LIBRARY::Instance();  // sets the texture root
  const std::string root = TEXTURE::GetRoot();
  for (GLTF::BUFFER& buffer : document.buffers) {
    if (!LoadFromBuffer(buffer, root)) {
      std::fprintf(stderr, "Error cargando buffer: %s\n", buffer.uri.c_str());
      return false;
    }
  }
  return true;
}

bool MODELGLTF::LoadFromBuffer(GLTF::BUFFER& buffer, const std::string& root) {
  if (buffer.uri.empty()) return false;
  if (buffer.uri.size() > 4 && buffer.uri.compare(0, 5, "data:") == 0) {
    DEBUG::Print(1, "QUORL::MODELGLTF::LoadFromBuffer", "%s", "Base64 buffer detected!");
    return false;
  }
  std::string name;
  if (!FileOfURI(buffer.uri, "QUORL::MODELGLTF::LoadFromBuffer", name)) return false;
  GRPFILE* file = FACTORY::Instance()->CreateFile();
  if (!file) return false;
  if (file->Open(root + name, GRPFILE::MODE_READ) != 0 ||
      !FileWithinLimit(*file, FILE_MODEL, "QUORL::MODELGLTF::LoadFromBuffer")) {
    delete file;
    return false;
  }
  const uint64_t size = file->GetFileSize();
  const uint64_t length = static_cast<uint64_t>(std::max(buffer.byteLength, 0));
  if (size != 0) {
    const uint64_t kept = length <= size + MaxPadding ? length : size;
    if (kept != length)
      DEBUG::Print(3, "QUORL::MODELGLTF::LoadFromBuffer", "Buffer %s says %d bytes, its file has %llu",
                   buffer.uri.c_str(), buffer.byteLength, static_cast<unsigned long long>(size));
    // Read straight into the buffer (a large one is not copied twice); what
    // the file lacks, or a failed read leaves, is zeroed.
    if (!MODELBUDGET::Charge(kept, "its buffer", "QUORL::MODELGLTF::LoadFromBuffer")) {
      delete file;
      return false;
    }
    buffer.data.resize(static_cast<size_t>(kept));
    const uint32_t read = file->Read(buffer.data.data(), static_cast<uint32_t>(std::min(kept, size)));
    std::fill(buffer.data.begin() + std::min<size_t>(read, buffer.data.size()), buffer.data.end(), uint8_t(0));
  }
  file->Close();
  delete file;
  return size == length;
}

// ================================================================ materials

TEXTURE* MODELGLTF::BuildTexture(int32_t index) {
  const char* source = "QUORL::MODELGLTF::BuildTexture";
  if (!InRange(index, document.textures)) {
    DEBUG::Print(3, source, "No texture %d", index);
    return nullptr;
  }
  const int32_t image = document.textures[index].source;
  if (!InRange(image, document.images) || document.images[image].uri.empty()) {
    DEBUG::Print(3, source, "Texture %d has no image file (%d)", index, image);
    return nullptr;
  }
  std::string file;
  if (!FileOfURI(document.images[image].uri, source, file)) return nullptr;
  return MATERIAL::LIBRARY::Instance()->GetTexture(file);
}

bool MODELGLTF::BuildMaterials() {
  MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
  auto setSlot = [this](MATERIAL* material, int32_t slot, int32_t texture) {
    if (texture == -1) return;
    if (TEXTURE* built = BuildTexture(texture)) material->SetTexture(slot, built);
  };
  for (const GLTF::MATERIAL& record : document.materials) {
    MATERIAL* material = library->Create(record.name);
    material->SetName(record.name);
    material->doubleSided = record.doubleSided;
    int32_t albedo = -1;
    if (record.workflow == 0) {
      const GLTF::PBRMETALLICROUGHNESS& pbr = record.pbrMetallicRoughness;
      material->baseColour =
          COLOR(pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2], pbr.baseColorFactor[3]);
      material->factors[6] = pbr.metallicFactor;
      albedo = pbr.baseColorTexture.index;
      // One image serves as metallic map and roughness map.
      setSlot(material, 2, pbr.metallicRoughnessTexture.index);
      setSlot(material, 3, pbr.metallicRoughnessTexture.index);
    } else {
      const GLTF::PBRSPECULARGLOSSINESS& gloss = record.pbrSpecularGlossiness;
      material->baseColour =
          COLOR(gloss.diffuseFactor[0], gloss.diffuseFactor[1], gloss.diffuseFactor[2], gloss.diffuseFactor[3]);
      albedo = gloss.diffuseTexture.index;
    }
    if (albedo != -1) {
      material->cutoff = record.alphaCutoff;
      setSlot(material, 0, albedo);
    }
    setSlot(material, 1, record.normalTexture.index);
    setSlot(material, 5, record.emissiveTexture.index);
    setSlot(material, 7, record.occlusionTexture.index);
    materials.push_back(material);
  }
  return true;
}

// ================================================================ nodes

bool MODELGLTF::BuildNodes() {
  const char* source = "QUORL::MODELGLTF::BuildNodes";
  int32_t unnamed = 0;
  if (!MODELBUDGET::Charge(document.nodes.size() * (sizeof(NODE) + sizeof(std::vector<ENTITY*>)), "its nodes", source))
    return false;
  entitiesOfNode.assign(document.nodes.size(), {});
  for (size_t i = 0; i < document.nodes.size(); i++) {
    const GLTF::NODE& record = document.nodes[i];
    NODE* node = NODE::Create();
    Owner().Adopt(node);  // leaves the registry: goes with the object
    nodes.push_back(node);
    node->SetName(record.name.empty() ? "gltf::node::" + std::to_string(unnamed++) : record.name);
    if (record.hasMatrix) {
      node->SetMatrix(record.matrix);
    } else {
      node->SetPosition(record.translation[0], record.translation[1], record.translation[2]);
      node->SetScale(record.scale[0], record.scale[1], record.scale[2]);
      // The w is handed over negated, as the rotation keys of animations are.
      node->SetQuaternionD(
          QuaternionD(record.rotation[0], record.rotation[1], record.rotation[2], -record.rotation[3]));
      node->UpdateLocalMatrix();
    }

    if (record.mesh != -1) {
      const auto parts = meshesOfGltfMesh.find(record.mesh);
      if (!InRange(record.mesh, document.meshes) || parts == meshesOfGltfMesh.end()) {
        DEBUG::Print(3, source, "Node %s names no mesh with geometry (%d)", node->GetName().c_str(), record.mesh);
      } else if (object) {
        // One entity per primitive, all on the node, each drawing its own
        // MESH with its own material.
        const auto weighted = morphOfMesh.find(record.mesh);
        for (MESH* mesh : parts->second) {
          if (!MODELBUDGET::Charge(sizeof(ENTITY), "its entities", source)) break;
          // Part of this object only: not entered in the entity registry.
          ENTITY* entity = new ENTITY;
          object->Adopt(entity);
          entity->SetMesh(mesh);
          entity->name = node->GetName();
          const auto material = materialOfMesh.find(mesh);
          entity->SetMaterial(material != materialOfMesh.end() ? material->second : nullptr);
          entity->SetNode(node);
          const auto morph = morphOfMeshPart.find(mesh);
          entity->SetMorph(morph != morphOfMeshPart.end() ? morph->second : nullptr);
          if (morph != morphOfMeshPart.end() && weighted != morphOfMesh.end() && morph->second == weighted->second)
            entityOfMesh[record.mesh] = entity;
          entitiesOfNode[i].push_back(entity);
          object->AddEntity(entity);
        }
      }
    }

    node->SetVisibility(1.0f);
    if (object) {
      node->SetParent(object->GetRootNode());
      object->AddNode(node);
    }
  }

  // A node listed as child by several parents ends under the last of them.
  for (size_t i = 0; i < document.nodes.size(); i++)
    for (int32_t child : document.nodes[i].children) {
      if (!InRange(child, nodes)) {
        DEBUG::Print(3, source, "Node %s has no child %d", nodes[i]->GetName().c_str(), child);
        continue;
      }
      nodes[child]->SetParent(nodes[i]);  // refuses cycles itself
    }
  return true;
}

// ================================================================ skins

bool MODELGLTF::BuildSkins() {
  const char* source = "QUORL::MODELGLTF::BuildSkins";
  for (size_t s = 0; s < document.skins.size(); s++) {
    const GLTF::SKIN& skin = document.skins[s];
    // The entities of the nodes that use this skin, in node order.
    std::vector<ENTITY*> users;
    for (size_t n = 0; n < document.nodes.size() && n < entitiesOfNode.size(); n++)
      if (document.nodes[n].skin == static_cast<int32_t>(s))
        users.insert(users.end(), entitiesOfNode[n].begin(), entitiesOfNode[n].end());
    if (users.empty() || !object) {
      DEBUG::Print(3, source, "Skin %d deforms no entity: skipped", static_cast<int>(s));
      skeletons.push_back(nullptr);
      continue;
    }

    // Shared by its entities, none of which owns it: the object does.
    SKELETON* skeleton = new SKELETON;
    object->Adopt(skeleton);
    skeletons.push_back(skeleton);
    // Without inverse bind matrices, or past the last one, a joint binds
    // with identity (the glTF default).
    const GLTF::STREAM binds =
        skin.inverseBindMatrices != -1 ? ReadAccessorFloats(skin.inverseBindMatrices) : GLTF::STREAM();
    const bool bindsUsable = binds.components == 16;
    if (skin.inverseBindMatrices != -1 && (!bindsUsable || binds.count < static_cast<int32_t>(skin.joints.size())))
      DEBUG::Print(3, source, "Skin %d has %d inverse bind matrices for %d joints", static_cast<int>(s),
                   bindsUsable ? binds.count : 0, static_cast<int>(skin.joints.size()));
    for (size_t k = 0; k < skin.joints.size(); k++) {
      SKELETON::BONE* bone = skeleton->AddBone();
      bone->ordinal = static_cast<int32_t>(k);
      const int32_t joint = skin.joints[k];
      if (InRange(joint, nodes)) {
        bone->name = nodes[joint]->GetName();
        bone->node = nodes[joint];
      } else {
        DEBUG::Print(3, source, "Skin %d names no joint node %d", static_cast<int>(s), joint);
      }
      if (bindsUsable && k < static_cast<size_t>(binds.count))
        for (int e = 0; e < 16; e++) bone->inverseBindMatrix.elements[e] = binds.Float(k * 16 + e);
      else
        bone->inverseBindMatrix.LoadIdentity();
      bone->useInverseBind = true;
      bone->offsetMatrix.LoadIdentity();
    }
    for (ENTITY* entity : users) entity->SetSkeleton(skeleton);
    // The skeleton's own entity is the first that it deforms, never an
    // unskinned entity that happens to come first.
    skeleton->entityName = users.front()->name;
    skeleton->Attach(object);
    // Attach finds the entity by name; two nodes of one name must not hand
    // the skeleton to the wrong one.
    skeleton->entity = users.front();
  }
  return true;
}

}  // namespace QUORL
