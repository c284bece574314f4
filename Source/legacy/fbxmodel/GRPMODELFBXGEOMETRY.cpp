// GRPMODELFBX: mesh and line geometries.
#include "GRPMODELFBX.h"
#include "GRPSHAPE.h"
#include "LOG.h"

namespace {

// "LayerElementNormal:" / "LayerElementUV:" lines that set how the layer maps.
void ReadLayerMode(FBXNODE* line, FBXELEMENTLAYER* layer, int mappingLevel) {
  const std::string& value = line->GetProperty(0);
  if (line->name == "MappingInformationType:") {
    // An unknown name is reported and leaves the mapping as it was, unlike an unknown reference
    // type below, which is reset. "ByVertice" is how the format spells it.
    if (value == "ByPolygonVertex")
      layer->mapping = FBX::BY_POLYGON_VERTEX;
    else if (value == "ByVertice")
      layer->mapping = FBX::BY_VERTEX;
    else if (value == "AllSame")
      layer->mapping = FBX::ALL_SAME;
    else
      QUORL::DEBUG::Print(mappingLevel, "GRPMODELFBX::ParseGeometryMesh", "Unknown mapping information type: %s",
                          value.c_str());
  } else if (line->name == "ReferenceInformationType:") {
    if (value == "Direct") {
      layer->reference = FBX::DIRECT;
    } else if (value == "IndexToDirect") {
      layer->reference = FBX::INDEX_TO_DIRECT;
    } else {
      layer->reference = FBX::REFERENCE_NONE;
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPMODELFBX::ParseGeometryMesh",
                          "Unknown reference information type: %s", value.c_str());
    }
  }
}

}  // namespace

// Reads a mesh record into a list of raw layers and builds no mesh. Each id is parsed once; later
// calls return the same geometry, so several models can share it.
FBXGEOMETRY* GRPMODELFBX::ParseGeometryMesh(FBXNODE* record) {
  if (!record) return nullptr;
  const uint64_t id = FBX::ToUInt64(record->GetProperty(0));
  // The reference creates a null entry for a new id, so one lookup serves both the test and the
  // store. The geometry is registered before its body is read.
  FBXGEOMETRY*& slot = geometries[id];
  if (slot) return slot;
  FBXGEOMETRY* geometry = new FBXGEOMETRY;
  slot = geometry;

  ParseBody(record);
  for (FBXNODE* child : record->children) {
    const std::string& name = child->name;
    if (name == "Properties70:") {
      ParseBody(child);
      for (FBXNODE* line : child->children) {
        if (line->GetProperty(0) != "Color") continue;
        geometry->color = GRPCOLOR(static_cast<float>(FBX::ToDouble(line->GetProperty(4))),
                                   static_cast<float>(FBX::ToDouble(line->GetProperty(5))),
                                   static_cast<float>(FBX::ToDouble(line->GetProperty(6))), 1.0f);
        // The first colour line counts. Its three parts stand at indices 4 to 6 and alpha is fixed
        // at 1.
        break;
      }
    } else if (name == "Vertices:") {
      auto* layer = new FBXELEMENTLAYER(FBXELEMENTLAYER::POSITIONS, "Vertices");
      // The count is in doubles, not vertices: three of them make one position.
      layer->doubles = child->ReadDoubleArray(layer->valueCount);
      layer->mapping = FBX::MAPPING_NONE;
      geometry->layers.push_back(layer);
    } else if (name == "PolygonVertexIndex:" || name == "Edges:") {
      const bool edges = name == "Edges:";
      auto* layer = new FBXELEMENTLAYER(edges ? FBXELEMENTLAYER::EDGES : FBXELEMENTLAYER::POLYGON_INDICES,
                                        edges ? "Edges" : "PolygonVertexIndex");
      // Indices are kept as read, so the negative values that end each polygon are still in the
      // list: -3 stands for vertex 2 and closes its polygon.
      layer->integers = child->ReadIntArray(layer->valueCount);
      geometry->layers.push_back(layer);
    } else if (name == "LayerElementNormal:" || name == "LayerElementUV:") {
      const bool normals = name == "LayerElementNormal:";
      auto* layer = new FBXELEMENTLAYER(normals ? FBXELEMENTLAYER::NORMALS : FBXELEMENTLAYER::UVS, name);
      // Added before its lines are read, so the geometry holds the layer even if values or indices
      // are missing. Whoever uses it must allow for null arrays.
      geometry->layers.push_back(layer);
      ParseBody(child);
      for (FBXNODE* line : child->children) {
        const std::string& part = line->name;
        if (part == "MappingInformationType:" || part == "ReferenceInformationType:") {
          // An unknown mapping is logged as an error for normals but only as a warning for texture
          // coordinates.
          ReadLayerMode(line, layer, normals ? QUORL::DEBUG::LEVEL_ERROR : QUORL::DEBUG::LEVEL_WARNING);
        } else if (part == (normals ? "Normals:" : "UV:")) {
          // The first array is kept, as with the indices below; reading a second one into the same
          // field would lose the first.
          if (!layer->doubles) layer->doubles = line->ReadDoubleArray(layer->valueCount);
        } else if (part == (normals ? "NormalsIndex:" : "UVIndex:")) {
          if (!layer->indices) layer->indices = line->ReadIntArray(layer->indexCount);
        } else if (normals && part == "NormalsW:") {
          // The fourth components get a layer of their own beside the normals, since a layer has
          // room for only one array of doubles.
          auto* weights = new FBXELEMENTLAYER(FBXELEMENTLAYER::NORMAL_WEIGHTS, "NormalsW");
          weights->doubles = line->ReadDoubleArray(weights->valueCount);
          weights->mapping = FBX::BY_VERTEX;
          weights->reference = FBX::DIRECT;
          geometry->layers.push_back(weights);
        }
      }
    }
  }
  return geometry;
}

// Builds a new shape on each call and keeps no record of it, so the caller must pass it on.
// Without a PointsIndex line the result is null, even if points were read.
GRPSHAPE* GRPMODELFBX::ParseGeometryLine(FBXNODE* record) {
  if (!record) return nullptr;
  ParseBody(record);
  double* points = nullptr;
  int32_t* indices = nullptr;
  int32_t pointCount = 0;
  int32_t indexCount = 0;
  for (FBXNODE* child : record->children) {
    if (child->name == "Points:" && !points)
      points = child->ReadDoubleArray(pointCount);
    else if (child->name == "PointsIndex:" && !indices)
      indices = child->ReadIntArray(indexCount);
  }
  GRPSHAPE* shape = nullptr;
  if (indices) {
    shape = new GRPSHAPE;
    bool inside = true;
    for (int32_t i = 0; i < indexCount; i++) {
      const bool last = indices[i] < 0;
      // A negative index marks the end of a contour and holds the complement of the point: -4
      // means point 3. Widening to 64 bits first keeps the multiplication by 3 below from
      // overflowing.
      const int64_t point = last ? ~static_cast<int64_t>(indices[i]) : indices[i];
      // The count is in doubles. With 12 of them point 3 passes, as (3 + 1) * 3 is 12, and point 4
      // needs 15 and is skipped. With no points read the count is 0, so the null array is not
      // touched.
      if ((point + 1) * 3 <= pointCount)
        shape->AddPoint(0, 0, static_cast<float>(points[point * 3]), static_cast<float>(points[point * 3 + 1]),
                        static_cast<float>(points[point * 3 + 2]), 0.0f);
      else
        inside = false;
      // A contour is added only when more indices follow, so the closing mark of the last one
      // leaves no empty contour behind. Indices 0, 1, -3, 3, -5 add one, after point 2.
      if (last && i + 1 < indexCount) shape->AddContour(new GRPSPLINE);
    }
    // One warning covers the whole line, however many points were skipped.
    if (!inside)
      QUORL::DEBUG::Print(QUORL::DEBUG::LEVEL_WARNING, "GRPMODELFBX::ParseGeometryLine",
                          "Line %s: point indices outside the points were skipped", record->GetProperty(1).c_str());
  }
  delete[] points;
  delete[] indices;
  return shape;
}
