// Mutated PNG and animated-PNG files (bit flips, chunk-length edits,
// truncations) through the frame reader and the entity layer's memory
// decoder: whatever they answer, every buffer they hand out must be whole
// and nothing may be read or written out of bounds (the sanitizers watch).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "IMAGE.h"
#include "LOG.h"
#include "PngWriter.h"
#include "STB.h"

using namespace pngfixture;

namespace {

std::vector<Bytes> Seeds() {
  Picture gradient = Solid(8, 8, {0, 0, 0, 255});
  for (size_t i = 0; i < gradient.pixels.size(); ++i) gradient.pixels[i] = uint8_t(i * 7);
  Frame base;
  base.picture = gradient;
  Frame over;
  over.picture = Solid(3, 2, {200, 10, 10, 128});
  over.x = 4;
  over.y = 5;
  over.blend = 1;
  over.dispose = 2;
  Frame cleared;
  cleared.picture = Solid(2, 2, {9, 200, 9, 255});
  cleared.x = 1;
  cleared.y = 1;
  cleared.dispose = 1;

  Bytes hidden = Signature();  // a default image outside the animation
  Append(hidden, IHDR(8, 8));
  Append(hidden, acTL(2, 1));
  Append(hidden, Chunk("tEXt", {'k', 0, 'v'}));
  Append(hidden, IDAT(Deflated(gradient)));
  Append(hidden, fcTL(0, 8, 8, 0, 0, 1, 0, 0, 0));
  Append(hidden, fdAT(1, Deflated(gradient)));
  Append(hidden, fcTL(2, 2, 2, 6, 6, 1, 10, 1, 1));
  Append(hidden, fdAT(3, Deflated(cleared.picture)));
  Append(hidden, IEND());

  return {StillPNG(gradient), StillPNG(Solid(5, 3, {1, 2, 3})), StillPNG(Solid(4, 4, {77})),
          AnimatedPNG(8, 8, {base, over, cleared}, 2), hidden};
}

// The canvas an intact IHDR asks for. Mutations that only make a large but
// well-formed canvas (above 1 MB) are drawn again: they cost time and
// memory, not robustness, and the size limits have tests of their own.
uint64_t CanvasBytes(const Bytes& file) {
  if (file.size() < 24) return 0;
  return uint64_t(ReadBE32(file.data() + 16)) * ReadBE32(file.data() + 20) * 4;
}

// Offsets of the chunk length fields, walking the file as far as it holds.
std::vector<size_t> LengthFields(const Bytes& file) {
  std::vector<size_t> fields;
  for (size_t at = 8; at + 12 <= file.size();) {
    fields.push_back(at);
    at += size_t(ReadBE32(file.data() + at)) + 12;
  }
  return fields;
}

Bytes Mutate(const Bytes& seed, std::mt19937& random) {
  Bytes file = seed;
  switch (random() % 3) {
    case 0: {  // bit flips
      const int flips = 1 + int(random() % 4);
      for (int i = 0; i < flips; ++i) file[random() % file.size()] ^= uint8_t(1u << (random() % 8));
      break;
    }
    case 1: {  // a chunk length field rewritten
      const std::vector<size_t> fields = LengthFields(file);
      const size_t at = fields[random() % fields.size()];
      const uint32_t length = ReadBE32(file.data() + at);
      const uint32_t choices[] = {0, length + 1, length - 1, length + 4, 0x7FFFFFF0, 0xFFFFFFFF, uint32_t(random())};
      WriteBE32(file.data() + at, choices[random() % 7]);
      break;
    }
    default:  // a truncation
      file.resize(random() % file.size());
      break;
  }
  return file;
}

uint32_t Touch(const uint8_t* bytes, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += bytes[i];
  return sum;
}

TEST(ImageFuzz, MutatedFilesAreReadOrRefusedCleanly) {
  QUORL::LOG::GetInstance()->SetEnabled(false);
  const std::vector<Bytes> seeds = Seeds();
  std::mt19937 random(20261214);
  int read = 0;
  uint32_t checksum = 0;
  for (int iteration = 0; iteration < 20000; ++iteration) {
    Bytes file;
    do file = Mutate(seeds[size_t(iteration) % seeds.size()], random);
    while (CanvasBytes(file) > (uint64_t(1) << 20));

    QUORL::STB::FRAMESET frames = {};
    QUORL::STB::LoadPNGFrames(file.data(), int32_t(file.size()), &frames);
    if (frames.success) {
      ++read;
      ASSERT_GE(frames.frameCount, 1);
      ASSERT_NE(frames.frames, nullptr);
      const size_t size = size_t(frames.width) * size_t(frames.height) * size_t(frames.channels);
      for (int i = 0; i < frames.frameCount; ++i) checksum += Touch(frames.frames[i], size);
    } else {
      ASSERT_EQ(frames.frames, nullptr);
    }
    for (int i = 0; frames.frames && i < frames.frameCount; ++i) QUORL::STB::Free(frames.frames[i]);
    QUORL::STB::Free(frames.frames);

    QUORL::IMAGE image;
    if (image.LoadFromMemory(file.data(), int32_t(file.size())))
      checksum +=
          Touch(image.GetFrame(0), size_t(image.GetWidth()) * size_t(image.GetHeight()) * size_t(image.GetChannels()));
  }
  // Enough mutants survive to exercise the composing paths too.
  EXPECT_GT(read, 2000);
  (void)checksum;
}

}  // namespace
