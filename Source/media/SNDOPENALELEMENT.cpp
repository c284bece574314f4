/*
 * Keeps one OpenAL buffer holding a whole sound and passes changed settings on to a source that
 * serves this element. SetFile fills the buffer, AttachSource chooses the current source, and
 * PlayOnSource hands it the buffer. Loop, volume and pitch go to the base class first, then to the
 * source if FindSource has one.
 */
#include "MEDIAFILE.h"
#include "SNDOPENAL.h"
#include "ZBUFFER.h"

SNDOPENALELEMENT::SNDOPENALELEMENT() { buffer.Generate(); }

SNDOPENALELEMENT::~SNDOPENALELEMENT() { buffer.Delete(); }

void SNDOPENALELEMENT::SetLoop(bool value) {
  SNDELEMENT::SetLoop(value);
  if (SNDOPENALSOURCE* source = FindSource()) {
    source->SetLooping(value);
  }
}

void SNDOPENALELEMENT::SetVolume(float value) {
  SNDELEMENT::SetVolume(value);
  if (SNDOPENALSOURCE* source = FindSource()) {
    source->SetVolume(value);
  }
}

void SNDOPENALELEMENT::SetPitch(float value) {
  SNDELEMENT::SetPitch(value);
  if (SNDOPENALSOURCE* source = FindSource()) {
    source->SetPitch(value);
  }
}

void SNDOPENALELEMENT::SetFile(SNDFILE* value) {
  file = value;
  if (!file) {
    return;
  }
  if (ZBUFFER* pcm = file->GetData()) {
    buffer.SetData(file->GetChannels(), pcm->Get(), static_cast<int>(pcm->GetSize()), file->GetRate());
  }
  fileName = file->GetName();
  name = fileName;
}

void SNDOPENALELEMENT::AttachSource(SNDOPENALSOURCE* source) {
  if (source) {
    sources.Add(source);
    current = source;
  } else if (current) {
    sources.Delete(current);
  }
}

void SNDOPENALELEMENT::RemoveSource(SNDOPENALSOURCE* source) { sources.Delete(source); }

// A listed source may have moved on to another element, so only one that still names this element
// counts. Null means there is nothing to update.
SNDOPENALSOURCE* SNDOPENALELEMENT::FindSource() {
  for (uint32_t i = 0; i < sources.GetSize(); ++i) {
    SNDOPENALSOURCE* source = sources.Get(i);
    if (source->GetElement() == this) {
      return source;
    }
  }
  return nullptr;
}

void SNDOPENALELEMENT::PlayOnSource() {
  if (current) {
    current->PlayBuffer(&buffer);
  }
}
