// The document parser of GRPMODELFBX: lines into FBXNODEs, block bodies
// measured and closed in place, parsed on demand.
#include <cstring>

#include "GRPMODELFBX.h"
#include "MODELBUDGET.h"

namespace {

bool IsLineBlank(char c) { return c == '\t' || c == '\n' || c == ' ' || c == '\r'; }

}  // namespace

int32_t GRPMODELFBX::ReadToken(char*& cursor, const char* end, std::string& out) {
  out.clear();
  char* start = cursor;
  if (cursor < end && *cursor == '"') {
    char* p = cursor + 1;
    char* text = p;
    while (p < end && *p != '"' && *p != '\0') p++;
    out.assign(text, static_cast<size_t>(p - text));
    if (p < end && *p == '"') p++;
    cursor = p;
  } else {
    char* p = cursor;
    while (p < end && *p != '\0' && *p != ',' && *p != ' ' && *p != '\n' && *p != '\t' && *p != '\r') p++;
    out.assign(cursor, static_cast<size_t>(p - cursor));
    cursor = p;
  }
  return static_cast<int32_t>(cursor - start);
}

FBXNODE* GRPMODELFBX::ParseBlock(char* start, char* end, FBXNODE* parent) {
  if (!start || !parent) return parent;
  char* p = start;
  while (p < end) {
    while (p < end && *p == '\t') p++;
    if (p < end && *p == ';') {
      while (p < end && *p != '\n') p++;
      while (p < end && *p == '\n') p++;
      continue;
    }
    // Blanks and carriage returns are passed over too, so an indented ";"
    // line becomes a node named ";" and a CRLF body starts on its first line.
    while (p < end && IsLineBlank(*p)) p++;
    if (p >= end) break;
    // A NUL is a closed body's brace; a brace at this depth closes a body
    // whose last line ended in a carriage return. Neither is a line.
    if (*p == '\0' || *p == '}') {
      p++;
      continue;
    }

    // A line of a few bytes makes a node: the nodes hold to the model's budget.
    if (!QUORL::MODELBUDGET::Charge(sizeof(FBXNODE) + sizeof(FBXNODE*) + 16, "its FBX records", "GRPMODELFBX::Load"))
      break;
    FBXNODE* node = new FBXNODE;
    ReadToken(p, end, node->name);
    // A name alone on its line keeps the next line out of its properties.
    if (p < end && *p != '\n') {
      p++;
      while (p < end && *p == ' ') p++;
      while (p < end && *p != '{') {
        while (p < end && (*p == ' ' || *p == '\t')) p++;
        ReadToken(p, end, token);
        if (QUORL::MODELBUDGET::Charge(sizeof(std::string) + (token.size() > 15 ? token.size() + 17 : 0),
                                       "its FBX records", "GRPMODELFBX::Load"))
          node->properties.push_back(token);
        if (p >= end || *p == '\n') break;
        p++;
      }
    }

    if (p < end && *p == '{') {
      p++;
      while (p < end && (*p == '\t' || *p == '\n' || *p == '\r')) p++;
      char* body = p;
      int depth = 1;
      while (p < end) {
        if (*p == '}')
          depth--;
        else if (*p == '{')
          depth++;
        else if (*p == '\n' && depth <= 0)
          break;
        p++;
      }
      node->body = body;
      node->bodyLength = static_cast<int32_t>(p - body);
      if (node->bodyLength > 0) body[node->bodyLength - 1] = '\0';
    }

    parent->children.push_back(node);
    if (p < end) p++;
    while (p < end && (*p == '\t' || *p == '\n')) p++;
  }
  return parent;
}

void GRPMODELFBX::ParseBody(FBXNODE* node) {
  if (!node || node->bodyParsed || !node->body) return;
  node->bodyParsed = true;
  ParseBlock(node->body, node->body + node->bodyLength, node);
}

FBXNODE* GRPMODELFBX::GetTopBlock(size_t position) const {
  return documentRoot ? documentRoot->GetChild(position) : nullptr;
}

FBX::CONNECTION GRPMODELFBX::ClassifyNode(FBXNODE* node) {
  if (!node) return FBX::NONE;
  struct RULE {
    const char* name;
    const char* kind;  // null: any third property
    FBX::CONNECTION code;
  };
  static const RULE rules[] = {
      {"Model:", "Null", FBX::MODEL},
      {"Model:", "Mesh", FBX::MODEL},
      {"Model:", "Line", FBX::MODEL},
      {"Model:", "Camera", FBX::MODEL_CAMERA},
      {"Model:", "Light", FBX::MODEL_LIGHT},
      {"Model:", "LimbNode", FBX::LIMB_NODE},
      {"NodeAttribute:", "Light", FBX::LIGHT_ATTRIBUTE},
      {"NodeAttribute:", "Camera", FBX::CAMERA_ATTRIBUTE},
      {"NodeAttribute:", "Limb", FBX::LIMB_ATTRIBUTE},
      {"NodeAttribute:", "Null", FBX::NULL_ATTRIBUTE},
      {"NodeAttribute:", "LimbNode", FBX::LIMB_NODE_ATTRIBUTE},
      {"Geometry:", "Mesh", FBX::MESH_GEOMETRY},
      {"Geometry:", "Shape", FBX::SHAPE_GEOMETRY},
      {"Geometry:", "Line", FBX::LINE_GEOMETRY},
      {"Texture:", nullptr, FBX::TEXTURE},
      {"Material:", nullptr, FBX::MATERIAL},
      {"AnimationLayer:", nullptr, FBX::ANIMATION_LAYER},
      {"AnimationStack:", nullptr, FBX::ANIMATION_STACK},
      {"AnimationCurveNode:", nullptr, FBX::ANIMATION_CURVE_NODE},
      {"AnimationCurve:", nullptr, FBX::ANIMATION_CURVE},
      {"Video:", nullptr, FBX::VIDEO},
      {"Deformer:", "BlendShape", FBX::BLEND_SHAPE},
      {"Deformer:", "Skin", FBX::SKIN},
      {"Deformer:", "BlendShapeChannel", FBX::BLEND_SHAPE_CHANNEL},
      {"Deformer:", "Cluster", FBX::CLUSTER},
      {"Pose:", nullptr, FBX::POSE},
      {"CollectionExclusive:", nullptr, FBX::COLLECTION_EXCLUSIVE},
  };
  const std::string& kind = node->GetProperty(2);
  for (const RULE& rule : rules) {
    if (node->name != rule.name || (rule.kind && kind != rule.kind)) continue;
    node->type = rule.code;
    return rule.code;
  }
  return FBX::NONE;
}
