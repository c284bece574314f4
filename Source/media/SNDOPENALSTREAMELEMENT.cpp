/*
 * Plays sound that arrives in chunks: PushChunk fills a new buffer, queues it on the current
 * source and records it in queued. SetFile supplies the channels and rate the chunks are read
 * with. The element owns the recorded buffers until ReleaseQueuedBuffers, which the destructor
 * also calls.
 */
#include <new>

#include "MEDIAFILE.h"
#include "SNDOPENAL.h"

SNDOPENALSTREAMELEMENT::~SNDOPENALSTREAMELEMENT() { ReleaseQueuedBuffers(); }

void SNDOPENALSTREAMELEMENT::SetFile(SNDFILE* value) {
  file = value;
  if (!file) {
    return;
  }
  name = file->GetName();
  channels = file->GetChannels();
  rate = file->GetRate();
}

void SNDOPENALSTREAMELEMENT::Start() {
  if (current) {
    current->Start();
  }
}

void SNDOPENALSTREAMELEMENT::PushChunk(int size, const void* data) {
  if (size <= 0 || !data) {
    return;
  }
  auto* buffer = new (std::nothrow) SNDOPENALBUFFER;
  if (!buffer) {
    return;
  }
  buffer->Generate();
  buffer->SetData(channels, data, size, rate);
  // A stream told no format has no length to add.
  if (channels > 0 && rate > 0) {
    // Samples take 2 bytes per channel: 176400 bytes at 2 channels and 44100 Hz add 1 second.
    duration += static_cast<float>(static_cast<double>(size) / (2.0 * channels * rate));
  }
  if (!current) {
    // Nothing will ever play it.
    buffer->Delete();
    delete buffer;
    return;
  }
  current->QueueBuffer(buffer);
  queued.Add(buffer);
}

void SNDOPENALSTREAMELEMENT::ReleaseQueuedBuffers() {
  for (ZLISTDATA<SNDOPENALBUFFER*>* node = queued.GetFirst(); node; node = node->next) {
    SNDOPENALBUFFER* buffer = node->GetData();
    if (current) {
      current->UnqueueBuffer(buffer);
    }
    buffer->Delete();
    delete buffer;
  }
  queued.DeleteAll();
}
