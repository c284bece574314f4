// SNDFILEFFMPEG: sound files opened through the FFmpeg codec. A static sound
// is decoded whole into a work array grown in 10,000,000-byte steps, then
// copied once into a PCM buffer of the exact size, so playing never decodes.
// The decode keeps to MAX_DECODED_BYTES and the program's budget, and gives up
// at a stop request: a small file of hours of silence must not hold a thread
// or its memory.
#include "MEDIAFILE.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "MEDIACODEC.h"
#include "MEDIAFRAMEREADER.h"
#include "STOPREQUEST.h"
#include "ZBUFFER.h"

namespace {
const char* const SOURCE = "SNDFILEFFMPEG::Open";
constexpr size_t workStep = 10000000;
constexpr size_t maxReservedSteps = 10;

// The decoded bytes so far, in a block that grows by whole steps. It lives
// in malloc's heap so that a step can extend the block where it stands
// (large blocks are remapped, never copied), which keeps a minute of music
// from touching twice the memory it needs.
class WORKARRAY {
 public:
  WORKARRAY() = default;
  WORKARRAY(const WORKARRAY&) = delete;
  WORKARRAY& operator=(const WORKARRAY&) = delete;
  ~WORKARRAY() { std::free(block); }

  // Before anything is decoded: as many whole steps as the expected bytes
  // need (at most ten: a damaged header may claim hours), else one step.
  bool Reserve(size_t expected) {
    const size_t steps = std::clamp<size_t>((expected + workStep - 1) / workStep, 1, maxReservedSteps);
    return Grow(steps * workStep) || (steps > 1 && Grow(workStep));
  }
  bool Append(const unsigned char* bytes, size_t count) {
    if (size + count > capacity) {
      size_t grown = capacity;
      while (size + count > grown) grown += workStep;
      if (!Grow(grown)) return false;
    }
    std::memcpy(block + size, bytes, count);
    size += count;
    return true;
  }
  const unsigned char* Get() const { return block; }
  size_t GetSize() const { return size; }

 private:
  bool Grow(size_t bytes) {
    auto* larger = static_cast<unsigned char*>(std::realloc(block, bytes));
    if (!larger) return false;
    block = larger;
    capacity = bytes;
    return true;
  }

  unsigned char* block = nullptr;
  size_t size = 0;
  size_t capacity = 0;
};

bool CanOpen(const char* path) {
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  GRPFACTORY* graphics = platform ? platform->GetGraphicsFactory() : nullptr;
  std::unique_ptr<GRPFILE> file(graphics ? graphics->CreateFile() : nullptr);
  return file && file->Open(path, GRPFILE::MODE_READ) == 0 &&
         QUORL::FileWithinLimit(*file, QUORL::FILE_SOUND, "SNDFILEFFMPEG::Open");
}
}  // namespace

bool SNDFILEFFMPEG::Open(const std::string& path, const char* name, bool stream) {
  return Open(path.c_str(), name, stream);
}

bool SNDFILEFFMPEG::Open(const char* path, const char* name, bool stream) {
  this->name = name ? name : "";
  if (!path || !CanOpen(path)) return false;
  this->path = path;

  delete codec;
  auto* sound = new (std::nothrow) SNDCODECFFMPEG;
  codec = sound;
  // A codec that failed to open holds nothing worth keeping.
  if (!sound || !sound->SetFile(path) || !sound->Ini()) {
    delete codec;
    codec = nullptr;
    return false;
  }

  if (!stream && !DecodeWhole()) {
    delete codec;
    codec = nullptr;
    return false;
  }

  duration = sound->GetDuration();
  channels = static_cast<uint16_t>(sound->GetChannels());
  rate = sound->GetRate();
  totalSamples = static_cast<int>(std::min<unsigned int>(sound->GetTotalSamples(), INT32_MAX));
  if (stream) return true;

  // Neither the stream nor the file told the duration: count what decoded.
  if (duration <= 0.0f && pcm && rate > 0 && channels > 0) {
    totalSamples = static_cast<int>(pcm->GetSize() / 2);
    duration = static_cast<float>(static_cast<double>(totalSamples) / (static_cast<double>(rate) * channels));
  }
  delete codec;
  codec = nullptr;
  return true;
}

bool SNDFILEFFMPEG::DecodeWhole() {
  MEDIAFRAMEREADER* reader = codec->GetFrameReader();
  auto* sound = static_cast<SNDCODECFFMPEG*>(codec);
  const uint64_t expected = uint64_t(sound->GetTotalSamples()) * 2;
  if (expected > MAX_DECODED_BYTES) {
    QUORL::DEBUG::Print(4, SOURCE, "Sound %s refused: it lasts %.0f s, more than the %llu bytes of PCM a sound "
                        "decoded whole may take",
                        path.c_str(), double(sound->GetDuration()), (unsigned long long)MAX_DECODED_BYTES);
    return false;
  }
  WORKARRAY work;
  QUORL::LOADBUDGET::PENDING charge;
  // Sized from the stream's duration, a whole file rarely needs to grow: no
  // copy of what is decoded, and the heap stays small enough to be reused.
  if (!reader || !work.Reserve(static_cast<size_t>(expected))) return false;
  while (!reader->IsAtEnd()) {
    if (QUORL::STOPREQUEST::Requested()) {
      QUORL::DEBUG::Print(3, SOURCE, "Sound %s not decoded: the program is ending", path.c_str());
      return false;
    }
    MEDIAPACKET packet{};
    reader->ReadPacket(&packet);
    unsigned char* bytes = nullptr;
    int size = 0;
    codec->DecodePacket(&bytes, &packet, &size);
    delete[] packet.data;  // a codec that left it
    std::unique_ptr<unsigned char[]> decoded(bytes);
    if (!decoded || size <= 0) continue;
    // A header may say less than the file holds: the PCM itself is counted.
    if (work.GetSize() + size_t(size) > MAX_DECODED_BYTES) {
      QUORL::DEBUG::Print(4, SOURCE, "Sound %s refused: it decodes to more than the %llu bytes of PCM a sound "
                          "decoded whole may take",
                          path.c_str(), (unsigned long long)MAX_DECODED_BYTES);
      return false;
    }
    if (!charge.Charge(uint64_t(size), path.c_str(), SOURCE)) return false;
    if (!work.Append(decoded.get(), static_cast<size_t>(size))) return false;
  }
  if (work.GetSize() > UINT32_MAX) return false;

  auto* bytes = new (std::nothrow) ZBUFFER;
  if (!bytes) return false;
  if (work.GetSize() > 0 && !bytes->Add(work.Get(), static_cast<uint32_t>(work.GetSize()))) {
    delete bytes;
    return false;
  }
  QUORL::LOADBUDGET::Release(pcm);
  delete pcm;
  pcm = bytes;
  charge.HeldBy(pcm);  // given back with the sound
  return true;
}

bool SNDFILEFFMPEG::Reopen() {
  delete codec;
  auto* sound = new (std::nothrow) SNDCODECFFMPEG;
  codec = sound;
  if (sound && sound->SetFile(path)) sound->Ini();
  return true;
}
