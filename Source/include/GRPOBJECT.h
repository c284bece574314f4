// GRPOBJECT: what one loaded model or scenario becomes in the retained scene.
// Readers fill it with nodes, elements, cameras, lights, skin poses, shapes,
// passes and animation stacks, then hand it to a scene, which takes the
// members into its own lists.
//
// Ownership: the object deletes its nodes, elements, cameras, lights, poses,
// shapes, animation control and logic, each once even when it stands in
// several lists; particle generators and passes are only listed. Members
// destroyed elsewhere leave the lists through Notify.
//
// Takes no lock: one thread fills it, then the scene's mutex guards adding it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "GRPBB.h"
#include "GRPVECTOR.h"
#include "GRPSKIN.h"
#include "OBSERVER.h"
#include "ZVECTOR.h"

namespace AI {
class LOGIC;
}
namespace GRPANIMATION {
class CONTROL;
}
namespace GRPPARTICLE {
class GENERATOR;
}
class GRPANIMATABLE;
class GRPCAMERA;
class GRPELEMENT;
class GRPLIGHT;
class GRPMATERIAL;
class GRPNODE;
class GRPPASS;
class GRPSHADERPROGRAM;
class GRPSHAPE;
class GRPTEXTELEMENT;

class GRPOBJECT : public GRPOBSERVER, public GRPSUBJECT {
 public:
  // One line of an element setup: names looked up when the setup is applied.
  struct ELEMENTSETUP {
    std::string element;
    std::string program;
    std::string material;
  };

  GRPOBJECT();
  ~GRPOBJECT() override;
  GRPOBJECT(const GRPOBJECT&) = delete;
  GRPOBJECT& operator=(const GRPOBJECT&) = delete;

  // ---- observer part
  // 2 from a camera or light drops it from the lights, cameras and nodes; 2
  // from a node from the nodes; 4 from a listed element unlists it. Every
  // message then goes on to the object's own observers, whose answer is
  // returned.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;
  int GetSubjectType() override;

  virtual void SetRootNode(GRPNODE* node) { rootNode = node; }
  GRPNODE* GetRootNode() const { return rootNode; }
  // Prints the object, its root node, counts and nodes; the node count.
  virtual int Report();

  // Gives every element the identifier; the object's own stays. The count
  // of elements reached is GetElements().GetSize().
  void SetID(int64_t identifier) override;

  // ---- building
  bool AddNode(GRPNODE* node);
  bool AddShape(GRPSHAPE* shape);
  bool AddPose(GRPSKIN::POSE* pose);
  bool AddParticleGenerator(GRPPARTICLE::GENERATOR* generator);
  bool AddPass(GRPPASS* pass);
  // Lists a text element; it is owned through the element list, where
  // AddElement puts it.
  bool AddTextElement(GRPTEXTELEMENT* element);
  // An element without node gets a new node under the root node; the object
  // observes the element.
  bool AddElement(GRPELEMENT* element);
  // False for null; the object observes the up node, a light's target node,
  // then the camera or light.
  bool AddCamera(GRPCAMERA* camera);
  bool AddLight(GRPLIGHT* light);
  GRPNODE* CreateNode();
  GRPCAMERA* CreateCamera();
  GRPLIGHT* CreateLight();
  // From the graphics factory; observed, then added (so observed twice).
  GRPELEMENT* CreateElement();

  void SetLogic(AI::LOGIC* value) { logic = value; }
  AI::LOGIC* GetLogic() const { return logic; }
  void SetDefaultCamera(int index) { defaultCamera = index; }
  int GetDefaultCameraIndex() const { return defaultCamera; }
  // Null when the index is outside the camera list.
  GRPCAMERA* GetDefaultCamera();

  void SetOriginalUnitScale(float value) { originalUnitScale = value; }
  void SetUnitScale(float value) { unitScale = value; }
  float GetOriginalUnitScale() const { return originalUnitScale; }
  float GetUnitScale() const { return unitScale; }
  void SetUpAxis(int axis) { upAxis = axis; }
  void SetOriginalUpAxis(int axis) { originalUpAxis = axis; }
  int GetUpAxis() const { return upAxis; }
  int GetOriginalUpAxis() const { return originalUpAxis; }
  // The file's up direction: (0, 0, 0, 0) until a reader sets the component
  // of its up axis; cameras a reader makes take it.
  GRPVECTOR& GetUpVector() { return upVector; }

  ZVECTOR<GRPNODE*>& GetNodes() { return nodes; }
  ZVECTOR<GRPELEMENT*>& GetElements() { return elements; }
  ZVECTOR<GRPCAMERA*>& GetCameras() { return cameras; }
  ZVECTOR<GRPLIGHT*>& GetLights() { return lights; }
  ZVECTOR<GRPTEXTELEMENT*>& GetTextElements() { return textElements; }
  ZVECTOR<GRPSKIN::POSE*>& GetPoses() { return poses; }
  ZVECTOR<GRPSHAPE*>& GetShapes() { return shapes; }
  std::vector<GRPPASS*>& GetPasses() { return passes; }
  std::vector<GRPPARTICLE::GENERATOR*>& GetParticleGenerators() { return generators; }
  GRPBB& GetBoundingBox() { return boundingBox; }

  // ---- schemes: named groups of (element, shader, material) settings a
  // scenario keeps for the object to apply on request.
  struct SCHEMEENTRY {
    std::string name;
    std::string shader;
    std::string material;
  };
  // Replaces any list stored under the key.
  void SetScheme(int32_t key, std::vector<SCHEMEENTRY> entries) { schemes[key] = std::move(entries); }
  // Null when no list has the key.
  const std::vector<SCHEMEENTRY>* GetScheme(int32_t key) const {
    auto found = schemes.find(key);
    return found == schemes.end() ? nullptr : &found->second;
  }
  GRPANIMATION::CONTROL* GetAnimationControl() const { return control; }

  // ---- look-ups: exact names, the last match wins (FindFirstElement: the
  // first); null when nothing matches.
  GRPNODE* FindNode(const std::string& name);
  // Compares the element's node name; elements without node are passed over.
  GRPELEMENT* FindElement(const std::string& name);
  GRPELEMENT* FindElementByName(const std::string& name);
  GRPELEMENT* FindFirstElement(const std::string& name);
  GRPCAMERA* FindCamera(const std::string& name);
  GRPLIGHT* FindLight(const std::string& name);
  GRPTEXTELEMENT* FindTextElement(const std::string& name);

  // ---- applied to every element
  // To the root node and every element's node.
  void SetMaterial(GRPMATERIAL* value);
  GRPMATERIAL* GetMaterial() const { return material; }
  // A null program is stored but given to nobody.
  void SetProgram(GRPSHADERPROGRAM* value);
  GRPSHADERPROGRAM* GetProgram() const { return program; }
  void SetVisible(bool flag);
  void SetRenderMode(int32_t mode);

  // ---- animation
  void Update();
  // Deletes the current control and owns the new one.
  void SetAnimationControl(GRPANIMATION::CONTROL* value);
  // Binds every untargeted animation node to the first object of that name
  // among the nodes, the library's materials, the lights and the cameras.
  bool MergeAnimations();
  // Every layer active and looping, every stack rewound; the control plays.
  void ResetAnimations();

  // ---- text locators (GRPOBJECTTEXT.cpp)
  // A text element on the locator node (a new node for null) from its user
  // data: "Font" (else "font") lower-cased, default the font manager's
  // default family; "UserValue" as literal text; "UserMask"; "Align" (a
  // number, else 2); "Material" given to the locator. The element follows
  // the locator's forwarded values, takes its diffuse colour and is added
  // as text element and element. Null, with a level-4 line, when the font is
  // neither loaded nor loadable.
  GRPTEXTELEMENT* CreateTextFromLocator(GRPNODE* locator);
  // Every node with user data whose name no text element carries yet, in
  // list order; false at the first that fails (earlier texts stay).
  bool CreateTextsFromLocators();

  // ---- merging (GRPOBJECTMERGE.cpp)
  // Bakes every element's position into its mesh (last to first), then
  // replaces all elements with one new element holding every vertex and
  // index in order, on the first element's node (linked under the root
  // node) with the first element's program. Its box's margin after x is the
  // last element's advance width minus its size in x, so a row steps past
  // it as past the last glyph. True without elements; false, the elements
  // kept, when the first has no node, a bake fails, nothing would be left to
  // draw or memory runs out.
  bool MergeElements();

  // ---- other
  // From the elements' boxes in their nodes' local placement (x and y);
  // null without elements.
  GRPOBJECT* ComputeBoundingBox();
  void SetElementSetup(int key, const std::vector<ELEMENTSETUP>& records);
  void ApplyElementSetup(int key);

 protected:
  // The first object of that name among the nodes, the library's materials
  // (in name order), the lights and the cameras.
  GRPANIMATABLE* FindAnimationTarget(const std::string& name);

  std::vector<GRPPARTICLE::GENERATOR*> generators;
  AI::LOGIC* logic = nullptr;
  GRPANIMATION::CONTROL* control = nullptr;
  GRPNODE* rootNode = nullptr;
  ZVECTOR<GRPNODE*> nodes;
  ZVECTOR<GRPELEMENT*> elements;
  ZVECTOR<GRPLIGHT*> lights;
  ZVECTOR<GRPCAMERA*> cameras;
  ZVECTOR<GRPTEXTELEMENT*> textElements;
  ZVECTOR<GRPSKIN::POSE*> poses;
  ZVECTOR<GRPSHAPE*> shapes;
  std::map<int, std::vector<ELEMENTSETUP>> elementSetups;
  int defaultCamera = 0;
  GRPSHADERPROGRAM* program = nullptr;
  GRPMATERIAL* material = nullptr;
  GRPBB boundingBox{-1.0f, -1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<GRPPASS*> passes;
  std::map<int32_t, std::vector<SCHEMEENTRY>> schemes;
  float originalUnitScale = 1.0f;
  float unitScale = 1.0f;
  int upAxis = 1;
  int originalUpAxis = 1;
  GRPVECTOR upVector;
};
