// The document passes of the text FBX reader: header, connection table,
// object names, global settings, and the dictionary that runs the passes in
// order.
//
// Sections: dictionary; header; connection table; names; global settings
// (the objects pass is GRPFILE3DFBXOBJECTS.cpp, the connection passes
// GRPFILE3DFBXCONNECTIONS.cpp and GRPFILE3DFBXPROPERTIES.cpp).
#include "GRPANIMATION.h"
#include "GRPFILE3DFBX.h"
#include "GRPNODE.h"
#include "GRPOBJECT.h"
#include "LOG.h"

// ---------------------------------------------------------------- dictionary

GRPOBJECT* GRPFILE3DFBX::LoadDictionary() {
  // Runs the passes in a fixed order and returns object itself on success, or nullptr at the first
  // step that fails. A null result does not mean that object is unchanged: nothing here takes back
  // the root node or whatever the earlier passes put in.
  static const char* const source = "GRPFILE3DFBX::LoadDictionary";
  const std::string file = widePath.ConvertToStdString();
  const bool errors = (logFlags & LOG_ERRORS) != 0;
  const bool steps = (logFlags & LOG_PROGRESS) != 0;
  if (object == nullptr) {
    if (errors)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "FBX: Error, no object to load %s into!", file.c_str());
    return nullptr;
  }

  if (loadMask & LOAD_ANY_GEOMETRY) {
    // An object that has a root keeps it, so loading into a filled object adds to its tree.
    // CreateNode may give nothing, hence the second look before the root is named.
    if (object->GetRootNode() == nullptr) object->SetRootNode(object->CreateNode());
    if (GRPNODE* root = object->GetRootNode()) root->SetName("RootObject");
  }

  if (steps) QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, source, "processing Dictionary : Headers");
  // The header goes first because it sets documentMode, which LoadNodeAttributeLight reads during
  // the objects pass to choose a light's attenuation.
  if (!LoadHeaderData()) {
    if (errors)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "FBX: Error loading header data %s!", file.c_str());
    return nullptr;
  }
  if (steps) QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, source, "processing Dictionary : Properties");
  // The connection table and the names must be complete before any object is made:
  // LoadGeometryNode looks up its model's id in the one and that model's name in the other.
  if (!LoadConnectionsAndProperties()) {
    if (errors)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "FBX: Error loading connections %s!", file.c_str());
    return nullptr;
  }
  if (steps) QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, source, "processing Dictionary : Names");
  if (!LoadNameData()) {
    if (errors)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "FBX: Error loading model names %s!", file.c_str());
    return nullptr;
  }
  if (steps) QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_INFO, source, "processing Dictionary : Objects");
  if (!LoadObjects()) {
    if (errors)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "FBX: Error loading data on File %s!", file.c_str());
    return nullptr;
  }
  // Connections join records by id, so they wait until the objects pass has made them. Property
  // connections run only if the object connections succeeded.
  if (!LoadObjectConnections() || !LoadPropertyConnections()) return nullptr;

  GRPANIMATION::CONTROL* control = object->GetAnimationControl();
  // Only the first stack is handed on. Without a stack or a control the time settings are not
  // passed on either.
  if (!AnimationStacks.IsEmpty() && control) {
    // The control owns the stack from here on.
    GRPANIMATION::STACK* stack = AnimationStacks.GetElement(0);
    // The entry leaves the map before the control takes the stack, so the two never hold it
    // together. The pointer was fetched above because the key is gone after this.
    AnimationStacks.Delete(AnimationStacks.GetKey(0));
    control->AddStack(stack, layerId);
    control->SetTimeMode(static_cast<int32_t>(timeMode));
    control->SetTimeProtocol(static_cast<int32_t>(timeProtocol));
  }

  ZVECTOR<GRPNODE*>& nodes = object->GetNodes();
  // Every node has its matrices reset before the first one is marked modified, which is why these
  // are two loops. The second counts down with an unsigned index: the test comes before the
  // decrement takes effect, so an empty list runs no step.
  for (uint32_t i = 0; i < nodes.GetSize(); ++i)
    if (GRPNODE* node = nodes.FastGet(i)) node->ResetMatrices();
  for (uint32_t i = nodes.GetSize(); i-- > 0;)
    if (GRPNODE* node = nodes.FastGet(i)) node->SetModified(true);
  if (!Setup(object)) {
    // Written whatever the log flags: the passes succeeded, so nothing else
    // would say why the load failed.
    QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, "GRPFILE3DFBX::Load", u"FBX Failed during setup phase");
    return nullptr;
  }
  return object;
}

// ---------------------------------------------------------------- header

bool GRPFILE3DFBX::LoadHeaderData() {
  FBXNode* header = FindRootNode(u"FBXHeaderExtension");
  FBXNode* application = header ? FindNode(u"Original|ApplicationName", header) : nullptr;
  // A file that does not name its application fails the load. One that names an application other
  // than the two below is accepted, and documentMode stays as it was.
  if (application == nullptr) return false;
  const GRPSTRING& name = application->Data->Value;
  if (name == u"Maya") {
    documentMode = MODE_MAYA;
    if (logFlags & LOG_PROGRESS)
      QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_VERBOSE, "GRPFILE3DFBX::LoadHeaderData", u"FBX mode: Maya");
  } else if (name == u"3ds Max") {
    documentMode = MODE_3DSMAX;
    if (logFlags & LOG_PROGRESS)
      QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_VERBOSE, "GRPFILE3DFBX::LoadHeaderData", u"FBX mode: 3DS Max");
  }
  return true;
}

// ---------------------------------------------------------------- connection table

bool GRPFILE3DFBX::LoadConnectionsAndProperties() {
  static const char* const source = "GRPFILE3DFBX::LoadConnectionsAndProperties";
  connectionsNode = FindChild(u"Connections", rootNode);
  if (connectionsNode == nullptr) {
    if (logFlags & LOG_ERRORS)
      QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, source, u"FBX: Error no Connections Node");
    return false;
  }
  // A table that is there but empty fails the load just as a missing one does.
  if (connectionsNode->GetChildCount() == 0) {
    if (logFlags & LOG_ERRORS)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_ERROR, source, "FBX: Error no Connections on File %s!",
                          widePath.ConvertToStdString().c_str());
    return false;
  }
  for (uint32_t i = 0; i < connectionsNode->GetChildCount(); ++i) {
    FBXData* data = connectionsNode->Children->FastGet(i)->Data;
    // Value holds the id of the child and Label the id of its parent, so a lookup by a geometry's
    // id gives the model it hangs on.
    const int64_t from = data->Value.ConvertToLongLong();
    const int64_t to = data->Label.ConvertToLongLong();
    // The second character of Name picks the table: OO has an O there and is an object link, OP
    // has a P and is a property link. A Name too short to have one counts as a property link.
    if (data->Name.GetSize() > 1 && *data->Name.At(1) == u'O') {
      ObjectConnections.Add(from, to);
    } else {
      PropertyConnections.Add(from, to);
      // The map gets the address of the node's own string, so the node tree has to outlive the
      // lookups. The same holds for the labels in ObjectNames.
      PropertyConnectionNames.Add(from, &data->Type);
    }
  }
  return true;
}

// ---------------------------------------------------------------- names

bool GRPFILE3DFBX::LoadNameData() {
  objectsNode = FindChild(u"Objects", rootNode);
  if (objectsNode == nullptr) {
    if (logFlags & LOG_ERRORS)
      QUORL::DEBUG::PrintW(QUORL::DEBUG::LEVEL_ERROR, "GRPFILE3DFBX::LoadNameData",
                           u"FBX: Error, No Objects Node in File");
    return false;
  }
  // Names are gathered for every child of Objects, whatever its kind, before any is loaded. An
  // Objects node without children is no error and leaves the map as it was.
  for (uint32_t i = 0; i < objectsNode->GetChildCount(); ++i) {
    FBXData* data = objectsNode->Children->FastGet(i)->Data;
    ObjectNames.Add(data->Value.ConvertToLongLong(), &data->Label);
  }
  return true;
}

// ---------------------------------------------------------------- global settings

bool GRPFILE3DFBX::LoadGlobalSettings() {
  FBXNode* settings = FindRootNode(u"GlobalSettings");
  // Every required setting is looked up before the first member is written, so a return of false
  // leaves the reader's scales, time settings and camera name untouched.
  if (settings == nullptr) return false;

  FBXNode* upAxisNode = FindNode(u"UpAxis", settings);
  if (upAxisNode == nullptr) return false;
  const uint32_t upAxis = upAxisNode->GetDWordValue();
  FBXNode* upSignNode = FindNode(u"UpAxisSign", settings);
  if (upSignNode == nullptr) return false;
  const int upSign = upSignNode->Data->Value.ConvertToInt();
  // The other axes are only required to be there: the axis mapping keeps
  // its defaults.
  for (const char16_t* name : {u"FrontAxis", u"FrontAxisSign", u"CoordAxis", u"CoordAxisSign"})
    if (FindNode(name, settings) == nullptr) return false;
  FBXNode* scaleNode = FindNode(u"UnitScaleFactor", settings);
  if (scaleNode == nullptr) return false;
  // Stored as written, even when 0: LoadNodeAttributeLight divides by it and handles that case
  // itself.
  unitScale = scaleNode->GetFloatValue();

  // From here on a missing setting is no failure: its member keeps the value it had.
  if (FBXNode* node = FindNode(u"OriginalUnitScaleFactor", settings)) sourceUnitScale = node->GetFloatValue();
  if (FBXNode* node = FindNode(u"TimeMode", settings)) timeMode = node->Data->Value.ConvertToLongLong();
  if (FBXNode* node = FindNode(u"TimeProtocol", settings)) timeProtocol = node->Data->Value.ConvertToLongLong();
  if (FBXNode* node = FindNode(u"CustomFrameRate", settings)) customFrameRate = node->Data->Value.ConvertToInt();
  if (FBXNode* node = FindNode(u"DefaultCamera", settings)) defaultCamera.Set(node->Data->Value);

  // The axis becomes an index into three components below, so it must be 0, 1 or 2. It is
  // unsigned, which makes the upper bound enough. The settings already read stay in force even
  // when the axis is refused.
  if (upAxis > 2) {
    if (logFlags & LOG_WARNINGS)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPFILE3DFBX::LoadGlobalSettings",
                          "FBX: Warning! UpAxis %u names no axis: the up vector is left as it was", upAxis);
  } else if (object) {
    // Only the named component is written: UpAxis 1 with UpAxisSign -1 sets up.y to -1 and leaves
    // x and z alone.
    GRPVECTOR& up = object->GetUpVector();
    float* components[3] = {&up.x, &up.y, &up.z};
    *components[upAxis] = static_cast<float>(upSign);
  }
  return true;
}
