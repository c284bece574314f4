// The "layers" section: the layer options, one record per "layer" child,
// and (older reader) the listing of what was read.
#include <new>

#include "GRPSCENARIODOCUMENT.h"
#include "GRPSTRING.h"
#include "LOG.h"

namespace {

struct FLAGWORD {
  const char* word;
  uint32_t bits;
};

// Tested in this order, each as a substring: "AllLights" is 0x3FD.
const FLAGWORD flagWords[] = {
    {"All", 0x3FD},    {"Geometry", 0x2}, {"Materials", 0x4},   {"Animation", 0x8},
    {"Cameras", 0x80}, {"Lights", 0x40},  {"Deformers", 0x100}, {"Locators", 0x10},
};

}  // namespace

bool GRPSCENARIODOCUMENT::ProcessLayers(XML::ELEMENT* section) {
  if (!section) return true;
  const int attributes = section->GetNumberOfAttributes();
  for (int index = 0; index < attributes; ++index)
    if (XML::ELEMENT::ATTRIBUTE* option = section->GetAttributeAt(index))
      layerOptions.emplace_back(option->GetName(), option->GetValue());

  // The position a message names counts every child, read or not.
  const int count = section->GetNumberOfElements();
  for (int position = 0; position < count; ++position) {
    XML::ELEMENT* entry = section->GetElement(position);
    if (!entry || entry->GetType() == 2 || !XML::NameIs(entry, "layer")) continue;
    if (!ReadLayer(entry, position)) return false;
  }
  if (dialect == OLDER) ListLayers();
  return true;
}

bool GRPSCENARIODOCUMENT::ReadLayer(XML::ELEMENT* entry, int position) {
  const char* source = Source("GRPFILE3DXML::ProcessLayers", "GRPMODELXML::ProcessLayers");
  std::unique_ptr<LAYER> layer(new (std::nothrow) LAYER());
  if (!layer) return false;

  layer->file = entry->GetAttributeString("file");
  if (layer->file.empty()) {
    QUORL::DEBUG::PrintW(4, source, u"Layer %d defined without a file definition", position);
    return false;
  }
  const std::string idText = entry->GetAttributeString("id");
  if (idText.empty()) {
    QUORL::DEBUG::PrintW(4, source, u"Layer %d defined without an id definition", position);
    return false;
  }
  layer->id = GetValueByDefinition(idText);
  if (dialect == NEWER && layer->id == 0)
    QUORL::LOG::GetInstance()->PrintW(source, 4, u"Invalid layer definition %ls", GRPSTRING(idText).Get());
  layer->name = idText;

  entry->GetAttributeBool("status", layer->status);
  entry->GetAttributeDouble("speed", layer->speed);

  // The newer reader also knows "none", which is the default anyway.
  const std::string loop = entry->GetAttributeString("loop");
  if (loop == "repeat")
    layer->loop = LAYER::LOOP_REPEAT;
  else if (loop == "pingpong")
    layer->loop = LAYER::LOOP_PINGPONG;

  // Both readers arrive at the same signed trim: the older reads a 32-bit
  // integer and widens it, the newer an unsigned 64-bit one whose minus sign
  // negates.
  auto readTrim = [&](const char* name, int64_t& out) {
    if (dialect == OLDER) {
      int value = 0;  // as AsInt reads it; absent leaves the trim alone
      if (!entry->GetAttributeInt(name, value)) return false;
      out = static_cast<int64_t>(value);
      return true;
    }
    unsigned long long value = 0;
    if (!entry->GetAttributeUInt64(name, value)) return false;
    out = static_cast<int64_t>(value);
    return true;
  };
  if (readTrim("trim_end", layer->trimEnd)) layer->trimFlags |= LAYER::TRIM_END;
  if (readTrim("trim_start", layer->trimStart)) layer->trimFlags |= LAYER::TRIM_START;

  const std::string flags = entry->GetAttributeString("flags");
  for (const FLAGWORD& flag : flagWords)
    if (!flags.empty() && flags.find(flag.word) != std::string::npos) layer->flags |= flag.bits;

  layers.push_back(std::move(layer));
  return true;
}

void GRPSCENARIODOCUMENT::ListLayers() const {
  if (QUORL::DEBUG::GetLevel() > QUORL::DEBUG::LEVEL_INFO) return;  // not even the texts are made
  // The zero flags on "%s" pad with blanks in this formatter: the line is
  // for people, not for parsers.
  for (size_t index = 0; index < layers.size(); ++index) {
    const LAYER& layer = *layers[index];
    QUORL::DEBUG::PrintW(1, "GRPFILE3DXML::ProcessLayers",
                         u"[%03d] : Id : %03d Name: %045s File: %045s Status: %05s Flags: %d Loop:%d Speed: %f",
                         static_cast<int>(index), layer.id, GRPSTRING(layer.name).Get(), GRPSTRING(layer.file).Get(),
                         layer.status ? u"true" : u"false", static_cast<int>(layer.flags), layer.loop, layer.speed);
  }
}

GRPSCENARIODOCUMENT::LAYER* GRPSCENARIODOCUMENT::FindLayer(int32_t id) const {
  for (const std::unique_ptr<LAYER>& layer : layers)
    if (layer->id == id) return layer.get();
  return nullptr;
}
