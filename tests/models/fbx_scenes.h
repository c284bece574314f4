// Small text FBX scenes for the build tests, written with the layout helper
// of fbx_fixture.h: a scene of models, a camera, a light, a material with a
// video texture, a Shape geometry and a BlendShape deformer; meshes (a cube
// of quads, triangles with materials by polygon, a geometry without
// polygons); a skinned triangle with five clusters and a bind pose; and two
// animation layers.
#pragma once

#include <string>

#include "fbx_fixture.h"

namespace fbxscenes {

inline std::string Id(long long id) { return std::to_string(id); }

inline std::string Prop(const std::string& name, const std::string& values) {
  return "\t\t\tP: \"" + name + "\", \"Number\", \"\", \"A\"," + values + "\n";
}

inline std::string Props(const std::string& lines) { return "\t\tProperties70:  {\n" + lines + "\t\t}\n"; }

inline std::string Array(const std::string& name, int count, const std::string& values) {
  return "\t\t" + name + ": *" + std::to_string(count) + " {\n\t\t\ta: " + values + "\n\t\t}\n";
}

inline std::string Object(const std::string& block, long long id, const std::string& name, const std::string& type,
                          const std::string& body = "") {
  return "\t" + block + ": " + Id(id) + ", \"" + name + "\", \"" + type + "\" {\n" + body + "\t}\n";
}

inline std::string OO(long long child, long long parent) {
  return "\tC: \"OO\"," + Id(child) + "," + Id(parent) + "\n";
}

inline std::string OP(long long child, long long parent, const std::string& property) {
  return "\tC: \"OP\"," + Id(child) + "," + Id(parent) + ", \"" + property + "\"\n";
}

inline std::string Layer(const std::string& block, const std::string& mapping, const std::string& reference,
                         const std::string& arrays) {
  return "\t\t" + block + ": 0 {\n\t\t\tMappingInformationType: \"" + mapping +
         "\"\n\t\t\tReferenceInformationType: \"" + reference + "\"\n" + arrays + "\t\t}\n";
}

// One triangle over three control points, for meshes the test does not
// look into.
inline std::string Triangle() {
  return Array("Vertices", 9, "0,0,0,1,0,0,0,1,0") + Array("PolygonVertexIndex", 3, "0,1,-3");
}

// ---------------------------------------------------------------- the scene

inline std::string Scene(bool unitScale) {
  const std::string objects =
      Object("Model", 10, "Model::Box", "Mesh", Props(Prop("GeometricTranslation", "1,2,3"))) +
      Object("Model", 11, "Model::Spot", "Null") + Object("Model", 12, "Model::Spot", "Null") +
      Object("Model", 20, "Model::Cam", "Camera") +
      Object("NodeAttribute", 21, "NodeAttribute::Cam", "Camera",
             Props(Prop("AspectWidth", "16") + Prop("AspectHeight", "9") + Prop("FieldOfView", "40"))) +
      Object("Model", 30, "Model::Lamp", "Light") +
      Object("NodeAttribute", 31, "NodeAttribute::Lamp", "Light",
             Props(Prop("3dsMax|ParamBlock_0|Multiplier", "1") + Prop("3dsMax|ParamBlock_0|Color", "1,0.5,0"))) +
      Object("Material", 40, "Material::scene", "") +
      Object("Texture", 41, "Texture::wood", "", "\t\tRelativeFilename: \"maps\\wood.png\"\n") +
      Object("Video", 42, "Video::wood", "Clip", "\t\tRelativeFilename: \"maps\\wood.png\"\n") +
      Object("Texture", 43, "Texture::gloss", "", Props(Prop("3dsMax|params|solidcolor", "0.5,0.5,0.5,1"))) +
      Object("NodeAttribute", 50, "NodeAttribute::marker", "Null") +
      Object("Geometry", 60, "Geometry::shape", "Shape") + Object("Deformer", 61, "Deformer::blend", "BlendShape") +
      Object("Geometry", 70, "Geometry::", "Mesh", Triangle());
  const std::string connections = OO(10, 0) + OO(11, 10) + OO(12, 0) + OO(20, 0) + OO(21, 20) + OO(30, 0) + OO(31, 30) +
                                  OO(40, 10) + OO(42, 41) + OO(70, 10) + OO(50, 11) + OO(60, 70) + OO(61, 70) +
                                  OO(70, 999) + OP(41, 40, "DiffuseColor") + OP(43, 40, "3dsMax|maps|glossiness_map") +
                                  OP(41, 20, "BackgroundTexture");
  return FbxFile(objects, connections, unitScale ? Prop("UnitScaleFactor", "2.54") : "");
}

// ---------------------------------------------------------------- meshes

// "Model::WarriorStart": a cube of 8 points and 6 quads with normals by
// corner, UVs by index, colours and materials 0,1,1,0,0,0 by polygon, and a
// colour; "Model::Tri": three triangles, materials 0,1,1 by polygon and
// normals by control point, no colour; "Model::Empty": points only. The
// triangles' geometry comes first in the file but has the higher id.
inline std::string Meshes() {
  std::string normals;
  for (int i = 0; i < 24; ++i) normals += std::string(i ? "," : "") + Id(i) + ",0,0";
  std::string uvIndex;
  for (int i = 0; i < 24; ++i) uvIndex += std::string(i ? "," : "") + Id(i % 4);
  std::string colours;
  for (int i = 0; i < 24; ++i) colours += std::string(i ? "," : "") + "0.5,0.5,0.5,1";
  const std::string cube =
      Props(Prop("Color", "0.2,0.4,0.6")) + Array("Vertices", 24, "0,0,0,1,0,0,1,1,0,0,1,0,0,0,1,1,0,1,1,1,1,0,1,1") +
      Array("PolygonVertexIndex", 24, "0,1,2,-4,4,5,6,-8,0,1,5,-5,2,3,7,-7,0,3,7,-5,1,2,6,-6") +
      Layer("LayerElementNormal", "ByPolygonVertex", "Direct", Array("Normals", 72, normals)) +
      Layer("LayerElementUV", "ByPolygonVertex", "IndexToDirect",
            Array("UV", 8, "0,0,1,0,1,1,0,1") + Array("UVIndex", 24, uvIndex)) +
      Layer("LayerElementColor", "ByPolygonVertex", "Direct", Array("Colors", 96, colours)) +
      Layer("LayerElementMaterial", "ByPolygon", "IndexToDirect", Array("Materials", 6, "0,1,1,0,0,0"));
  const std::string triangles =
      Array("Vertices", 12, "0,0,0,1,0,0,0,1,0,1,1,0") + Array("PolygonVertexIndex", 9, "0,1,-3,1,3,-3,2,1,-4") +
      Layer("LayerElementNormal", "ByVertice", "Direct", Array("Normals", 12, "1,0,0,0,1,0,0,0,1,0.5,0.5,0")) +
      Layer("LayerElementMaterial", "ByPolygon", "IndexToDirect", Array("Materials", 3, "0,1,1"));
  const std::string objects =
      Object("Model", 110, "Model::Tri", "Mesh") + Object("Geometry", 211, "Geometry::", "Mesh", triangles) +
      Object("Model", 100, "Model::WarriorStart", "Mesh") + Object("Geometry", 101, "Geometry::", "Mesh", cube) +
      Object("Material", 130, "Material::a", "") + Object("Material", 131, "Material::b", "") +
      Object("Model", 120, "Model::Empty", "Mesh") +
      Object("Geometry", 121, "Geometry::", "Mesh", Array("Vertices", 3, "0,0,0"));
  const std::string connections =
      OO(110, 0) + OO(211, 110) + OO(100, 0) + OO(101, 100) + OO(130, 100) + OO(131, 100) + OO(120, 0) + OO(121, 120);
  return FbxFile(objects, connections);
}

// ---------------------------------------------------------------- a skin

// "Model::Body" carries a triangle skinned by five clusters, each moving
// point 0 (weights 0.1 to 0.5) and the first also point 2 (0.9) and a point
// 7 the triangle lacks. Cluster i follows the limb "Model::Bone<i>" and its
// Transform moves by (i, 0, 0); the last has no TransformLink. The bind
// pose lists the five limbs (all but Bone1 when `withoutBone1`) and a node
// no model has.
inline std::string Skin(bool withoutBone1 = false) {
  const std::string identity = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";
  std::string objects = Object("Model", 200, "Model::Body", "Mesh") +
                        Object("Geometry", 201, "Geometry::", "Mesh", Triangle()) +
                        Object("Deformer", 202, "Deformer::", "Skin");
  std::string connections = OO(200, 0) + OO(201, 200) + OO(202, 201);
  std::string pose;
  for (int i = 0; i < 5; ++i) {
    const std::string transform = "1,0,0,0,0,1,0,0,0,0,1,0," + Id(i) + ",0,0,1";
    std::string body = i == 0 ? Array("Indexes", 3, "0,2,7") + Array("Weights", 3, "0.1,0.9,0.5")
                              : Array("Indexes", 1, "0") + Array("Weights", 1, "0." + Id(i + 1));
    body += Array("Transform", 16, transform);
    if (i < 4) body += Array("TransformLink", 16, identity);
    objects += Object("Deformer", 210 + i, "SubDeformer::c" + Id(i), "Cluster", body);
    objects += Object("Model", 220 + i, "Model::Bone" + Id(i), "LimbNode",
                      Props(Prop("Lcl Translation", Id(10 * (i + 1)) + ",0,0")));
    connections += OO(210 + i, 202) + OO(220 + i, i == 0 ? 0 : 219 + i) + OO(220 + i, 210 + i);
    if (!(withoutBone1 && i == 1))
      pose += "\t\tPoseNode:  {\n\t\t\tNode: " + Id(220 + i) + "\n\t" + Array("Matrix", 16, identity) + "\t\t}\n";
  }
  pose += "\t\tPoseNode:  {\n\t\t\tNode: 999\n\t" + Array("Matrix", 16, identity) + "\t\t}\n";
  objects += Object("Pose", 230, "Pose::BIND_POSES", "BindPose", pose);
  return FbxFile(objects, connections);
}

// ---------------------------------------------------------------- animation

// Two layers: 311 holds the translation of "Model::Mover" (curves on d|Z,
// d|X, d|Y, connected in that order, and a d|Visibility curve) and its
// visibility; 310, the lower id, its rotation. The d|X curve goes from 0 to
// 10 in one second with automatic tangents.
inline std::string Animation() {
  const std::string curve = Array("KeyTime", 2, "0,46186158000") + Array("KeyValueFloat", 2, "0,10") +
                            Array("KeyAttrFlags", 1, "264") + Array("KeyAttrDataFloat", 4, "0,0,0,0") +
                            Array("KeyAttrRefCount", 1, "2");
  const std::string later = Array("KeyTime", 2, "23093079000,92372316000") + Array("KeyValueFloat", 2, "1,2") +
                            Array("KeyAttrFlags", 1, "4") + Array("KeyAttrDataFloat", 4, "0,0,0,0") +
                            Array("KeyAttrRefCount", 1, "2");
  const std::string objects =
      Object("Model", 300, "Model::Mover", "Null") + Object("AnimationStack", 305, "AnimStack::Take", "") +
      Object("AnimationLayer", 310, "AnimLayer::Base", "") + Object("AnimationLayer", 311, "AnimLayer::Second", "") +
      Object("AnimationCurveNode", 320, "AnimCurveNode::T", "",
             Props(Prop("d|X", "1") + Prop("d|Y", "2") + Prop("d|Z", "3"))) +
      Object("AnimationCurveNode", 321, "AnimCurveNode::Visibility", "", Props(Prop("d|Visibility", "1"))) +
      Object("AnimationCurveNode", 322, "AnimCurveNode::R", "", Props(Prop("d|X", "0"))) +
      Object("AnimationCurve", 330, "AnimCurve::", "", later) +
      Object("AnimationCurve", 331, "AnimCurve::", "", curve) +
      Object("AnimationCurve", 332, "AnimCurve::", "", curve) +
      Object("AnimationCurve", 333, "AnimCurve::", "", curve) + Object("AnimationCurve", 334, "AnimCurve::", "", curve);
  const std::string connections = OO(300, 0) + OO(310, 305) + OO(311, 305) + OO(320, 311) + OO(321, 311) +
                                  OO(322, 310) + OP(320, 300, "Lcl Translation") + OP(321, 300, "Visibility") +
                                  OP(322, 300, "Lcl Rotation") + OP(330, 320, "d|Z") + OP(331, 320, "d|X") +
                                  OP(332, 320, "d|Y") + OP(333, 320, "d|Visibility") + OP(334, 322, "d|X");
  return FbxFile(objects, connections);
}

}  // namespace fbxscenes
