// The animated-PNG reader: its refusals (one message per failed condition),
// frame composition (disposal, blending, the first frame's rules) and the
// limits that keep an untrusted file from steering allocations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "APNG.h"
#include "PngWriter.h"
#include "TempDirectory.h"

using namespace pngfixture;
using pellan::apng::frame_t;
using pellan::apng::loader;

namespace {

// The message of the first throw while the whole file is read, "" when none.
std::string FirstError(const Bytes& file) {
  try {
    // Some refusals come from the constructor and others only when a frame is asked for, so both
    // stand inside the try and every frame is read.
    loader reader(file.data(), file.size());
    while (reader.has_frame()) reader.next_frame();
  } catch (const pellan::apng::exception& e) {
    return e.what();
  }
  return "";
}

std::vector<frame_t> AllFrames(const Bytes& file) {
  // Nothing is caught here: a file that is refused fails the test through the exception, so this
  // is for files expected to read to the end.
  loader reader(file.data(), file.size());
  std::vector<frame_t> frames;
  while (reader.has_frame()) frames.push_back(reader.next_frame());
  return frames;
}

std::vector<uint8_t> PixelAt(const frame_t& frame, uint32_t x, uint32_t y) {
  // Rows lie one after another without padding, 4 bytes a pixel: in a canvas 4 wide, (1, 2) starts
  // at (2 * 4 + 1) * 4 = 36. The position is not checked, so it must lie inside the image the
  // frame holds.
  const uint8_t* p = frame.image.data() + (size_t(y) * frame.image.width() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// The numbers are those of the fcTL chunk. Disposal 0 keeps the canvas, 1 clears the frame's
// region, 2 puts back what was there before; blend 0 replaces pixels, 1 draws over them.
Frame Whole(uint32_t w, uint32_t h, std::vector<uint8_t> pixel, uint8_t dispose = 0, uint8_t blend = 0) {
  Frame f;
  f.picture = Solid(w, h, pixel);
  f.dispose = dispose;
  f.blend = blend;
  return f;
}

// The size comes first, then the offset on the canvas: Region(2, 2, 1, 1, ...) covers columns and
// rows 1 and 2.
Frame Region(uint32_t w, uint32_t h, uint32_t x, uint32_t y, std::vector<uint8_t> pixel, uint8_t dispose = 0,
             uint8_t blend = 0) {
  Frame f = Whole(w, h, pixel, dispose, blend);
  f.x = x;
  f.y = y;
  return f;
}

// An animation head (signature, IHDR 4 x 4 RGBA, acTL of 2 frames) for
// files whose later chunks a case writes by hand.
Bytes Head(uint32_t frames = 2) {
  // No fcTL is written yet, so a case that adds frames numbers its fcTL and fdAT chunks from 0.
  Bytes file = Signature();
  Append(file, IHDR(4, 4));
  Append(file, acTL(frames, 0));
  return file;
}

// The file is taken by value, so a picture shared between cases is extended as a copy and stays as
// it was.
Bytes WithTail(Bytes file, const std::vector<Bytes>& chunks) {
  for (const Bytes& c : chunks) Append(file, c);
  return file;
}

// A refusal's message is the function's name and the failed condition as it is spelled in code.
// Renaming a field or rewording a condition in the reader therefore changes the text expected
// here.
const std::string kIHDRCondition =
    "parse_as_IHDR : parse_chunk(chunk, type::IHDR, data.width, data.height, data.bit_depth, data.color_type, "
    "data.complession_method, data.filter_method, data.interlace_method) failed.";

TEST(ApngReader, RefusesEachBrokenPieceWithItsCondition) {
  const Bytes red4 = Deflated(Solid(4, 4, {255, 0, 0, 255}));
  const Bytes redChunk = IDAT(red4);
  // Three bytes short, so the chunk's own length field promises more than the file still holds.
  const Bytes cutChunk(redChunk.begin(), redChunk.end() - 3);
  Bytes notIHDR = Signature();
  // 13 bytes is the right length for an IHDR, which leaves the type as the only thing wrong.
  Append(notIHDR, Chunk("abcd", Bytes(13, 0)));
  Bytes shortIHDR = Signature();
  // The sizes in the messages are of whole chunks: 4 bytes of length, 4 of type and 4 of checksum
  // around the data. An IHDR is 12 + 13 = 25, so with 12 data bytes this one is 24; likewise an
  // acTL is 12 + 8 = 20 and an fcTL 12 + 26 = 38.
  Append(shortIHDR, Chunk("IHDR", Bytes(12, 0)));
  Bytes shortAcTL = Signature();
  Append(shortAcTL, IHDR(4, 4));
  Append(shortAcTL, Chunk("acTL", Bytes(9, 0)));
  Bytes hugeLength = Signature();  // 60 bytes, one length field of 0x7FFFFFF0
  Append(hugeLength, IHDR(4, 4));
  Append(hugeLength, ChunkWithLength(0x7FFFFFF0, "tEXt", Bytes(15, 'x')));
  // 8 bytes of signature, 25 of IHDR and 12 + 15 of text chunk. The file must stay this small for
  // the length field to reach far beyond it.
  ASSERT_EQ(hugeLength.size(), 60u);
  Bytes wide = Signature();
  Append(wide, IHDR(1u << 25, 1));
  Append(wide, IEND());
  // 2^24 * 2^8 * 4 is 2^34 bytes. In 32 bits that product would wrap to 0 and pass the limit, so
  // the case also holds the reader to a wider multiplication.
  Bytes large = Signature();  // within the side limit, beyond 2^31 bytes
  Append(large, IHDR(1u << 24, 1u << 8));
  Append(large, IEND());
  // Colour type 2 has three channels and the reader's canvas takes four, so it is the decoded
  // picture that is refused, not a chunk.
  Bytes rgb = Signature();
  Append(rgb, IHDR(4, 4, 2));
  Append(rgb, acTL(2, 0));
  for (uint32_t i = 0; i < 2; ++i) {
    Append(rgb, fcTL(i * 2, 4, 4, 0, 0, 1, 10, 0, 0));
    const Bytes data = Deflated(Solid(4, 4, {1, 2, 3}));
    Append(rgb, i == 0 ? IDAT(data) : fdAT(i * 2 + 1, data));
  }
  Append(rgb, IEND());
  // The frame's data in two fdAT chunks: only the first is taken.
  const Bytes green = Deflated(Solid(2, 2, {0, 255, 0, 255}));
  // Neither half is a complete compressed stream. A reader that takes the first chunk alone cannot
  // decode the frame, which is the refusal expected below.
  const Bytes firstHalf(green.begin(), green.begin() + std::ptrdiff_t(green.size() / 2));
  const Bytes secondHalf(green.begin() + std::ptrdiff_t(green.size() / 2), green.end());
  // A palette animation: its PLTE reaches the frame streams after the data.
  Bytes palette = Signature();
  Append(palette, IHDR(2, 2, 3));
  Append(palette, Chunk("PLTE", {255, 0, 0}));
  Append(palette, acTL(2, 0));
  Append(palette, fcTL(0, 2, 2, 0, 0, 1, 10, 0, 0));
  Append(palette, IDAT(Deflated(Solid(2, 2, {0}))));
  Append(palette, IEND());

  // The region cases miss by one: 3 + 2 = 5 on a canvas of 4. In the wrapping case 0xFFFFFFFF + 2
  // would be 1 in 32 bits and fit, so the refusal shows that the sum is taken in a wider type.
  const struct {
    const char* name;
    Bytes file;
    std::string message;
  } cases[] = {
      {"jpeg bytes", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1}, "loader : sig == SIGNATURE failed."},
      {"shorter than a signature", {0x89, 'P', 'N'}, "loader : !stream_->fail() failed."},
      {"signature only", Signature(), "read_chunk : !is.fail() failed."},
      {"first chunk not IHDR", notIHDR, kIHDRCondition},
      {"IHDR too short", shortIHDR, "parse_as_IHDR : chunk.size() == 25 failed."},
      {"acTL too short", shortAcTL, "parse_as_acTL : chunk.size() == 20 failed."},
      {"acTL of no frames", WithTail(Signature(), {IHDR(4, 4), acTL(0, 0)}),
       "parse_as_acTL : data.num_frames > 0 failed."},
      {"fcTL too short", WithTail(Head(), {Chunk("fcTL", Bytes(25, 0))}), "parse_as_fcTL : chunk.size() == 38 failed."},
      {"dispose op 3", WithTail(Head(), {fcTL(0, 4, 4, 0, 0, 1, 10, 3, 0)}), "parse_as_fcTL : dispose <= 2 failed."},
      {"blend op 2", WithTail(Head(), {fcTL(0, 4, 4, 0, 0, 1, 10, 0, 2)}), "parse_as_fcTL : blend <= 1 failed."},
      {"region one past the right edge", WithTail(Head(), {fcTL(0, 2, 2, 3, 0, 1, 10, 0, 0)}),
       "load_one_chunk : (fcTLpayload.x_offset + fcTLpayload.width) <= IHDRpayload.width failed."},
      {"region one past the bottom edge", WithTail(Head(), {fcTL(0, 2, 2, 0, 3, 1, 10, 0, 0)}),
       "load_one_chunk : (fcTLpayload.y_offset + fcTLpayload.height) <= IHDRpayload.height failed."},
      {"offset sum wrapping 32 bits", WithTail(Head(), {fcTL(0, 2, 2, 0xFFFFFFFF, 0, 1, 10, 0, 0)}),
       "load_one_chunk : (fcTLpayload.x_offset + fcTLpayload.width) <= IHDRpayload.width failed."},
      {"chunk length beyond the file", hugeLength, "read_chunk : !is.fail() failed."},
      {"truncated inside a chunk", WithTail(Head(), {cutChunk}), "read_chunk : !is.fail() failed."},
      {"canvas side above 2^24", wide,
       "loader : IHDRpayload.width <= MAX_SIDE && IHDRpayload.height <= MAX_SIDE failed."},
      {"canvas above 2^31 bytes", large,
       "loader : IHDRpayload.width * IHDRpayload.height * BPP <= MAX_CANVAS_BYTES failed."},
      {"RGB animation", rgb, "image_t : d == BPP failed."},
      {"palette animation", palette, "image_t : d == BPP failed."},
      {"frame data split over two fdAT",
       WithTail(Head(), {fcTL(0, 4, 4, 0, 0, 1, 10, 0, 0), IDAT(red4), fcTL(1, 2, 2, 1, 1, 1, 10, 0, 0),
                         fdAT(2, firstHalf), fdAT(3, secondHalf), IEND()}),
       "image_t : d == BPP failed."},
  };
  // The whole message is compared, so a file refused for a reason other than its own fails here
  // too.
  for (const auto& c : cases) EXPECT_EQ(FirstError(c.file), c.message) << c.name;
}

TEST(ApngReader, StillPicturesAndEmptyFiles) {
  const Bytes still = StillPNG(Solid(3, 2, {10, 20, 30}));
  loader reader(still.data(), still.size());
  // Without an acTL the picture counts as one frame with 0 plays. No frame is decoded here, only
  // the head is asked about.
  EXPECT_EQ(reader.num_frames(), 1u);
  EXPECT_EQ(reader.num_plays(), 0u);
  EXPECT_EQ(reader.width(), 3u);
  EXPECT_EQ(reader.height(), 2u);

  // No acTL and no IDAT either, so there is nothing to count; such a file is accepted as having no
  // frames instead of being refused.
  const Bytes empty = WithTail(Signature(), {IHDR(3, 2), IEND()});
  loader none(empty.data(), empty.size());
  EXPECT_EQ(none.num_frames(), 0u);
  EXPECT_FALSE(none.has_frame());
}

TEST(ApngReader, AskingPastTheLastFrameThrows) {
  const Bytes file = AnimatedPNG(4, 4, {Whole(4, 4, {1, 2, 3, 255}), Whole(4, 4, {4, 5, 6, 255})}, 3);
  loader reader(file.data(), file.size());
  EXPECT_EQ(reader.num_plays(), 3u);
  reader.next_frame();
  reader.next_frame();
  // The file asks for three plays, but the reader goes through the frames once; repeating them is
  // left to its user.
  EXPECT_FALSE(reader.has_frame());
  try {
    reader.next_frame();
    FAIL() << "no throw";
  } catch (const pellan::apng::exception& e) {
    EXPECT_STREQ(e.what(), "next_frame : has_frame() failed.");
  }
}

TEST(ApngReader, FrameRecordsCarryIndexDelaysAndDataSource) {
  Frame first = Whole(4, 4, {1, 2, 3, 255});
  first.delayNum = 7;
  // A denominator of 0 is handed out as 100, so this delay is 7/100 of a second. The other frame's
  // 1000 passes through unchanged.
  first.delayDen = 0;  // hundredths
  Frame second = Region(2, 2, 1, 1, {9, 9, 9, 255});
  second.delayNum = 3;
  second.delayDen = 1000;
  const std::vector<frame_t> frames = AllFrames(AnimatedPNG(4, 4, {first, second}));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].index, 0u);
  EXPECT_EQ(frames[0].delay_num, 7);
  EXPECT_EQ(frames[0].delay_den, 100);
  // The first frame's data is the IDAT chunk, the picture that a reader without animation support
  // shows; the later frame comes from fdAT.
  EXPECT_TRUE(frames[0].is_default_image);
  EXPECT_EQ(frames[1].index, 1u);
  EXPECT_EQ(frames[1].delay_den, 1000);
  EXPECT_FALSE(frames[1].is_default_image);
  // Every frame handed out is a whole canvas.
  for (const frame_t& f : frames) {
    EXPECT_EQ(f.image.width(), 4u);
    EXPECT_EQ(f.image.height(), 4u);
  }
}

TEST(ApngReader, DisposeOfFrameZeroDecidesWhatFrameOneIsComposedOn) {
  const std::vector<uint8_t> red = {255, 0, 0, 255};
  const std::vector<uint8_t> green = {0, 255, 0, 255};
  const std::vector<uint8_t> none = {0, 0, 0, 0};
  // With 0 the red stays around the green square, with 1 the whole canvas is cleared first and the
  // surroundings are transparent. Disposal acts after a frame is handed out, so frame 0 itself is
  // red both times.
  for (uint8_t dispose : {0, 1}) {
    const std::vector<frame_t> frames =
        AllFrames(AnimatedPNG(4, 4, {Whole(4, 4, red, dispose), Region(2, 2, 1, 1, green)}));
    ASSERT_EQ(frames.size(), 2u);
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 4; ++x) {
        const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
        EXPECT_EQ(PixelAt(frames[0], x, y), red);
        EXPECT_EQ(PixelAt(frames[1], x, y), inside ? green : (dispose == 0 ? red : none))
            << "dispose " << int(dispose) << " at " << x << "," << y;
      }
  }
}

TEST(ApngReader, DisposePreviousComposesOntoACopy) {
  const std::vector<uint8_t> red = {255, 0, 0, 255};
  const std::vector<uint8_t> green = {0, 255, 0, 255};
  const std::vector<uint8_t> blue = {0, 0, 255, 255};
  const std::vector<frame_t> frames =
      AllFrames(AnimatedPNG(4, 4, {Whole(4, 4, red), Region(1, 1, 0, 0, green, 2), Region(1, 1, 3, 3, blue)}));
  ASSERT_EQ(frames.size(), 3u);
  // The green pixel shows in the frame that drew it and is gone from the next, where the red
  // beneath it has come back. The canvas must therefore be saved before the region is drawn.
  EXPECT_EQ(PixelAt(frames[1], 0, 0), green);
  EXPECT_EQ(PixelAt(frames[2], 0, 0), red);  // restored
  EXPECT_EQ(PixelAt(frames[2], 3, 3), blue);
}

TEST(ApngReader, BlendOverInIntegers) {
  // Each region touches its own pixel and disposal 0 keeps it, so the last frame shows all three
  // results. For the first, w = u + v = 65025: red is 200 * 32640 / 65025 = 100.4 and blue 200 *
  // 32385 / 65025 = 99.6. Both are cut, not rounded, to 100 and 99.
  const std::vector<frame_t> frames =
      AllFrames(AnimatedPNG(3, 1,
                            {Whole(3, 1, {0, 0, 200, 255}), Region(1, 1, 0, 0, {200, 0, 0, 128}, 0, 1),
                             Region(1, 1, 1, 0, {50, 60, 70, 0}, 0, 1), Region(1, 1, 2, 0, {50, 60, 70, 255}, 0, 1)}));
  ASSERT_EQ(frames.size(), 4u);
  // u = 128·255, v = 127·255, w = 255·255.
  EXPECT_EQ(PixelAt(frames[3], 0, 0), (std::vector<uint8_t>{100, 0, 99, 255}));
  EXPECT_EQ(PixelAt(frames[3], 1, 0), (std::vector<uint8_t>{0, 0, 200, 255}));   // source alpha 0
  EXPECT_EQ(PixelAt(frames[3], 2, 0), (std::vector<uint8_t>{50, 60, 70, 255}));  // source alpha 255

  // Onto a transparent destination the source is taken as it is.
  const std::vector<frame_t> clear =
      AllFrames(AnimatedPNG(1, 1, {Whole(1, 1, {0, 0, 0, 0}), Region(1, 1, 0, 0, {90, 80, 70, 60}, 0, 1)}));
  // With nothing behind it the blend would only scale the source by itself, so colour and alpha
  // both come back as they were, the alpha of 60 included.
  EXPECT_EQ(PixelAt(clear[1], 0, 0), (std::vector<uint8_t>{90, 80, 70, 60}));
}

TEST(ApngReader, FirstFrameIsAlwaysCopiedNotBlended) {
  // Frame 0 asks for blend over and dispose previous; taken as source and
  // background, its transparent colour survives and frame 1 starts clear.
  const std::vector<frame_t> frames =
      AllFrames(AnimatedPNG(2, 1, {Whole(2, 1, {10, 20, 30, 0}, 2, 1), Region(1, 1, 1, 0, {1, 1, 1, 255}, 0, 1)}));
  // Blending would drop the colour of a pixel with alpha 0 and leave 0, 0, 0, 0; the 10, 20, 30
  // can only come from a copy.
  EXPECT_EQ(PixelAt(frames[0], 0, 0), (std::vector<uint8_t>{10, 20, 30, 0}));
  // There is no canvas before frame 0 to go back to, so its disposal to previous acts as a clear.
  // Had the frame been kept, 10, 20, 30 would show here.
  EXPECT_EQ(PixelAt(frames[1], 0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(ApngReader, HiddenDefaultImageIsNotAFrame) {
  // acTL, then an IDAT with no fcTL before it: the default image stays out
  // of the animation, whose frames come from fdAT.
  Bytes file = Head(2);
  Append(file, IDAT(Deflated(Solid(4, 4, {9, 9, 9, 255}))));
  Append(file, fcTL(0, 4, 4, 0, 0, 1, 10, 0, 0));
  // fcTL and fdAT share one run of sequence numbers, here 0 to 3. The IDAT carries none, so the
  // hidden picture does not shift them.
  Append(file, fdAT(1, Deflated(Solid(4, 4, {1, 0, 0, 255}))));
  Append(file, fcTL(2, 4, 4, 0, 0, 1, 10, 0, 0));
  Append(file, fdAT(3, Deflated(Solid(4, 4, {2, 0, 0, 255}))));
  Append(file, IEND());
  const std::vector<frame_t> frames = AllFrames(file);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(PixelAt(frames[0], 0, 0), (std::vector<uint8_t>{1, 0, 0, 255}));
  // The default image exists but belongs to no frame, so even frame 0 is marked as coming from
  // fdAT.
  EXPECT_FALSE(frames[0].is_default_image);
  EXPECT_EQ(PixelAt(frames[1], 3, 3), (std::vector<uint8_t>{2, 0, 0, 255}));
}

TEST(ApngReader, MoreFramesAnnouncedThanHeldEndsWithAnUncomposedRegion) {
  // The last argument makes the acTL announce 5 frames while the file holds 3.
  const Bytes file = AnimatedPNG(
      4, 4, {Whole(4, 4, {1, 1, 1, 255}), Region(2, 2, 0, 0, {2, 2, 2, 255}), Region(1, 1, 3, 3, {3, 3, 3, 255})}, 0,
      5);
  loader reader(file.data(), file.size());
  for (int i = 0; i < 3; ++i) {
    reader.next_frame();
    EXPECT_FALSE(reader.ran_out_of_frames());
  }
  // has_frame goes by the announced count, so it still promises a frame after the third. Only
  // ran_out_of_frames, asked after the call, tells that the promise was not met.
  ASSERT_TRUE(reader.has_frame());
  const frame_t extra = reader.next_frame();
  EXPECT_TRUE(reader.ran_out_of_frames());
  // The width of 1 is that of the last region, not the canvas's 4. Whoever copies a frame as a
  // whole canvas has to ask ran_out_of_frames first, or it would read past the end of this image.
  EXPECT_EQ(extra.image.width(), 1u);
}

}  // namespace

namespace {

TEST(ApngReader, FileFormsReadTheSameFrames) {
  const Bytes file = AnimatedPNG(2, 2, {Whole(2, 2, {1, 2, 3, 255}), Region(1, 1, 1, 1, {4, 5, 6, 255})}, 4);
  const std::string folder = MakeTempFolder("quorl_apng_");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/frames.png";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the readers below open the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  loader narrow(path);
  // Widens the path one char at a time, which is right for an ASCII path only.
  loader wide(std::wstring(path.begin(), path.end()));
  for (loader* reader : {&narrow, &wide}) {
    EXPECT_EQ(reader->num_plays(), 4u);
    reader->next_frame();
    // The second frame is the one looked at: its pixel at (1, 1) comes from the region, so the
    // frame has been both decoded and placed.
    EXPECT_EQ(PixelAt(reader->next_frame(), 1, 1), (std::vector<uint8_t>{4, 5, 6, 255}));
  }
  std::remove(path.c_str());
  try {
    // The file was removed just above, so the same path now names nothing. A file that cannot be
    // opened gives the same message as one shorter than a signature.
    loader missing(path);
    FAIL() << "no throw";
  } catch (const pellan::apng::exception& e) {
    EXPECT_STREQ(e.what(), "loader : !stream_->fail() failed.");
  }
  // On POSIX remove also deletes a directory, provided it is empty, so the file has to go first.
  std::remove(folder.c_str());
}

}  // namespace

namespace {

TEST(ApngReader, FieldParsersRefuseAChunkOfAnotherType) {
  // Generic because the parsers return different types. The parsed value is dropped; only the
  // message matters, and it is empty when the chunk is accepted.
  const auto message = [](auto parse, const Bytes& chunk) -> std::string {
    try {
      parse(chunk);
    } catch (const pellan::apng::exception& e) {
      return e.what();
    }
    return "";
  };
  // 8 bytes here and 26 below are the right lengths for the two chunks, so the size conditions
  // hold and the type alone is refused.
  EXPECT_EQ(message(pellan::apng::parse_as_acTL, Chunk("abcd", Bytes(8, 1))),
            "parse_as_acTL : parse_chunk(chunk, type::acTL, data.num_frames, data.num_plays) failed.");
  EXPECT_EQ(message(pellan::apng::parse_as_fcTL, Chunk("abcd", Bytes(26, 0))),
            "parse_as_fcTL : parse_chunk(chunk, type::fcTL, data.sequence_number, data.width, data.height, "
            "data.x_offset, data.y_offset, data.delay_num, data.delay_den, dispose, blend) failed.");
  // Every argument is different, so two fields read in the wrong order would show. The helper
  // needs its namespace because the variable of the same name is already in scope inside its own
  // initializer.
  const pellan::apng::fcTLpayload fcTL = pellan::apng::parse_as_fcTL(pngfixture::fcTL(5, 6, 7, 8, 9, 10, 11, 2, 1));
  EXPECT_EQ(fcTL.sequence_number, 5u);
  EXPECT_EQ(fcTL.y_offset, 9u);
  EXPECT_EQ(fcTL.delay_den, 11);
  EXPECT_EQ(fcTL.dispose_op, pellan::apng::DISPOSE_OP_PREVIOUS);
  EXPECT_EQ(fcTL.blend_op, pellan::apng::BLEND_OP_OVER);
}

}  // namespace

namespace {

// What constructing a reader finds: its frame and play counts and sides, or
// the message it throws.
std::string Construction(const Bytes& file) {
  try {
    // The reader works on the caller's bytes in place, so file must outlive it; here the reader is
    // gone before the function returns. No frame is taken, so errors in the frame data are not
    // looked for.
    loader reader(pellan::apng::borrow, file.data(), file.size());
    return std::to_string(reader.num_frames()) + " frames, " + std::to_string(reader.num_plays()) + " plays, " +
           std::to_string(reader.width()) + " x " + std::to_string(reader.height());
  } catch (const pellan::apng::exception& e) {
    return e.what();
  }
}

std::string Probe(const Bytes& file) {
  try {
    // Builds its text exactly as Construction does, so that the two strings can be compared
    // directly.
    const pellan::apng::summary_t found = pellan::apng::probe(file.data(), file.size());
    return std::to_string(found.num_frames) + " frames, " + std::to_string(found.num_plays) + " plays, " +
           std::to_string(found.width) + " x " + std::to_string(found.height);
  } catch (const pellan::apng::exception& e) {
    return e.what();
  }
}

// A still PNG is told from an animation by the probe alone; on any bytes it
// must find what a reader's construction finds, refusals included.
TEST(ApngReader, ProbeFindsWhatConstructionFinds) {
  const Bytes data = IDAT(Deflated(Solid(4, 4, {9, 8, 7, 255})));
  const Bytes still = StillPNG(Solid(4, 4, {9, 8, 7, 255}));
  const Bytes cut(data.begin(), data.end() - 3);
  Bytes hugeLength = WithTail(Signature(), {IHDR(4, 4)});
  Append(hugeLength, ChunkWithLength(0x7FFFFFF0, "tEXt", Bytes(15, 'x')));

  // Chunks are read up to IEND, and what follows it is ignored. An acTL after the data still
  // counts, but not as the last chunk of the file. Only the first acTL is used: the second, with
  // its 0 frames, is not even refused. An fcTL before the acTL is not parsed either, which is why
  // one of 3 bytes passes.
  const struct {
    const char* name;
    Bytes file;
    std::string found;
  } cases[] = {
      {"still", still, "1 frames, 0 plays, 4 x 4"},
      {"no image data", WithTail(Signature(), {IHDR(3, 2), IEND()}), "0 frames, 0 plays, 3 x 2"},
      {"no IEND", WithTail(Signature(), {IHDR(4, 4), data}), "1 frames, 0 plays, 4 x 4"},
      {"bytes after IEND", WithTail(still, {{1, 2}}), "1 frames, 0 plays, 4 x 4"},
      {"bytes after the data, no IEND", WithTail(Signature(), {IHDR(4, 4), data, {1, 2}}),
       "read_chunk : !is.fail() failed."},
      {"empty IDAT", WithTail(Signature(), {IHDR(4, 4), IDAT({}), IEND()}), "1 frames, 0 plays, 4 x 4"},
      {"animation", AnimatedPNG(4, 4, {Whole(4, 4, {1, 2, 3, 255}), Whole(4, 4, {4, 5, 6, 255})}, 7),
       "2 frames, 7 plays, 4 x 4"},
      {"one-frame animation", WithTail(Signature(), {IHDR(4, 4), acTL(1, 2), data, IEND()}),
       "1 frames, 2 plays, 4 x 4"},
      {"acTL after the data", WithTail(Signature(), {IHDR(4, 4), data, acTL(3, 0), IEND()}),
       "3 frames, 0 plays, 4 x 4"},
      {"acTL after the data, last in the file", WithTail(Signature(), {IHDR(4, 4), data, acTL(3, 0)}),
       "1 frames, 0 plays, 4 x 4"},
      {"second acTL", WithTail(Signature(), {IHDR(4, 4), acTL(2, 0), acTL(0, 0), IEND()}), "2 frames, 0 plays, 4 x 4"},
      {"fcTL before acTL", WithTail(Signature(), {IHDR(4, 4), Chunk("fcTL", Bytes(3, 0)), data, IEND()}),
       "1 frames, 0 plays, 4 x 4"},
      {"acTL after IEND", WithTail(still, {acTL(3, 0)}), "1 frames, 0 plays, 4 x 4"},
      {"jpeg bytes", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1}, "loader : sig == SIGNATURE failed."},
      {"shorter than a signature", {0x89, 'P', 'N'}, "loader : !stream_->fail() failed."},
      {"signature only", Signature(), "read_chunk : !is.fail() failed."},
      {"first chunk not IHDR", WithTail(Signature(), {Chunk("abcd", Bytes(13, 0))}), kIHDRCondition},
      {"IHDR too short", WithTail(Signature(), {Chunk("IHDR", Bytes(12, 0))}),
       "parse_as_IHDR : chunk.size() == 25 failed."},
      {"acTL too short", WithTail(Signature(), {IHDR(4, 4), Chunk("acTL", Bytes(9, 0))}),
       "parse_as_acTL : chunk.size() == 20 failed."},
      {"acTL of no frames", WithTail(Signature(), {IHDR(4, 4), acTL(0, 0)}),
       "parse_as_acTL : data.num_frames > 0 failed."},
      {"chunk length beyond the file", hugeLength, "read_chunk : !is.fail() failed."},
      {"truncated inside a chunk", WithTail(Signature(), {IHDR(4, 4), cut}), "read_chunk : !is.fail() failed."},
      {"canvas side above 2^24", WithTail(Signature(), {IHDR(1u << 25, 1), IEND()}),
       "loader : IHDRpayload.width <= MAX_SIDE && IHDRpayload.height <= MAX_SIDE failed."},
      {"canvas above 2^31 bytes", WithTail(Signature(), {IHDR(1u << 24, 1u << 8), IEND()}),
       "loader : IHDRpayload.width * IHDRpayload.height * BPP <= MAX_CANVAS_BYTES failed."},
  };
  for (const auto& c : cases) {
    // Both are held to the written result, so an error that the two share is caught as well.
    EXPECT_EQ(Construction(c.file), c.found) << c.name;
    EXPECT_EQ(Probe(c.file), c.found) << c.name;
  }
  // And on every file cut short anywhere, as damaged downloads are.
  const Bytes animation = AnimatedPNG(4, 4, {Whole(4, 4, {1, 2, 3, 255}), Whole(4, 4, {4, 5, 6, 255})}, 1);
  // Every length from 0 up to one byte less than the whole. No result is written down for these;
  // the probe only has to agree with the reader, message for message.
  for (const Bytes* file : {&still, &animation})
    for (size_t size = 0; size < file->size(); ++size) {
      const Bytes head(file->begin(), file->begin() + std::ptrdiff_t(size));
      EXPECT_EQ(Probe(head), Construction(head)) << size;
    }
}

}  // namespace

namespace {

// Every frame a reader hands out (index, data source, each pixel), or the
// message it throws.
std::string EveryFrame(const Bytes& file, bool borrowed) {
  std::string out;
  try {
    // The borrowing reader points into file, the other form keeps a copy; both are driven by the
    // same loop, so a difference in the text comes from the reader.
    std::unique_ptr<loader> reader = borrowed ? std::make_unique<loader>(pellan::apng::borrow, file.data(), file.size())
                                              : std::make_unique<loader>(file.data(), file.size());
    while (reader->has_frame()) {
      const frame_t frame = reader->next_frame();
      out += std::to_string(frame.index) + (frame.is_default_image ? " IDAT " : " fdAT ") +
             std::to_string(frame.image.width()) + "x" + std::to_string(frame.image.height()) + ":";
      for (size_t i = 0; i < frame.image.byte_size(); ++i) out += " " + std::to_string(frame.image.data()[i]);
      out += "\n";
    }
  } catch (const pellan::apng::exception& e) {
    // Added after the frames already written, so two readers agree only if they also fail at the
    // same frame.
    out += e.what();
  }
  return out;
}

const std::vector<uint8_t> kRed = {255, 0, 0, 255};
const std::vector<uint8_t> kGreen = {0, 255, 0, 255};
const std::vector<uint8_t> kBlue = {0, 0, 255, 255};
const std::vector<uint8_t> kClear = {0, 0, 0, 0};

// A frame over the whole canvas that replaces it is handed out as decoded;
// what the next frame is composed on still follows its disposal.
TEST(ApngReader, WholeFramesThatReplaceTheCanvasFollowTheirDisposal) {
  // In the first four cases the pixel asked for lies outside the last region and so shows what the
  // disposal left. In "restored to blank" frame 0 has already been cleared when frame 1 is drawn,
  // so going back gives transparent, not red. In the blended case half-opaque green over red gives
  // 255 * 127 / 255 = 127 of red and 128 of green.
  const struct {
    const char* name;
    std::vector<Frame> frames;
    uint32_t x, y;  // a pixel of the last frame
    std::vector<uint8_t> expected;
  } cases[] = {
      {"kept", {Whole(4, 4, kRed), Whole(4, 4, kGreen), Region(1, 1, 0, 0, kBlue)}, 1, 1, kGreen},
      {"cleared", {Whole(4, 4, kRed), Whole(4, 4, kGreen, 1), Region(1, 1, 0, 0, kBlue)}, 1, 1, kClear},
      {"restored", {Whole(4, 4, kRed), Whole(4, 4, kGreen, 2), Region(1, 1, 0, 0, kBlue)}, 1, 1, kRed},
      {"restored to blank", {Whole(4, 4, kRed, 1), Whole(4, 4, kGreen, 2), Region(1, 1, 0, 0, kBlue)}, 1, 1, kClear},
      {"over a composed canvas",
       {Whole(4, 4, kRed), Region(1, 1, 3, 3, kBlue), Whole(4, 4, kGreen), Region(1, 1, 0, 0, kBlue)},
       3,
       3,
       kGreen},
      {"the new frame's region", {Whole(4, 4, kRed), Whole(4, 4, kGreen), Region(1, 1, 0, 0, kBlue)}, 0, 0, kBlue},
      {"blended over, not replaced",
       {Whole(4, 4, kRed), Whole(4, 4, {0, 255, 0, 128}, 0, 1)},
       2,
       2,
       {127, 128, 0, 255}},
  };
  for (const auto& c : cases) {
    const std::vector<frame_t> frames = AllFrames(AnimatedPNG(4, 4, c.frames));
    ASSERT_EQ(frames.size(), c.frames.size()) << c.name;
    EXPECT_EQ(PixelAt(frames.back(), c.x, c.y), c.expected) << c.name;
    // A whole frame that replaced the canvas is handed out as it was drawn,
    // whatever was composed after it.
    for (size_t i = 0; i < c.frames.size(); ++i) {
      // Width alone tells a whole frame, since the regions in the table are 1 x 1. Blended frames
      // are left out because their pixels are mixed with the canvas; 64 is 4 x 4 pixels of 4
      // bytes.
      if (c.frames[i].picture.width == 4 && c.frames[i].blend == 0) {
        EXPECT_EQ(std::vector<uint8_t>(frames[i].image.data(), frames[i].image.data() + 64), c.frames[i].picture.pixels)
            << c.name << ", frame " << i;
      }
    }
  }
}

// The memory form that reads the caller's bytes in place hands out what the
// form that copies them does, refusals included.
TEST(ApngReader, BorrowedBytesGiveWhatCopiedBytesGive) {
  Bytes hidden = Head(2);
  Append(hidden, IDAT(Deflated(Solid(4, 4, {9, 9, 9, 255}))));
  Append(hidden, fcTL(0, 4, 4, 0, 0, 1, 10, 0, 0));
  Append(hidden, fdAT(1, Deflated(Solid(4, 4, kRed))));
  Append(hidden, fcTL(2, 2, 2, 1, 1, 1, 10, 0, 0));
  Append(hidden, fdAT(3, Deflated(Solid(2, 2, kBlue))));
  Append(hidden, IEND());
  // Puts the given bytes where the second frame's data belongs and keeps everything around them
  // valid. It may be one chunk or several, as they are simply appended.
  const auto withFrameData = [](const Bytes& data) {
    Bytes file = Head(2);
    Append(file, fcTL(0, 4, 4, 0, 0, 1, 10, 0, 0));
    Append(file, IDAT(Deflated(Solid(4, 4, kRed))));
    Append(file, fcTL(1, 4, 4, 0, 0, 1, 10, 0, 0));
    Append(file, data);
    Append(file, IEND());
    return file;
  };
  const Bytes green = Deflated(Solid(4, 4, kGreen));
  Bytes unknownFirst = Head(2);
  Append(unknownFirst, Chunk("tEXt", Bytes(5, 'x')));
  // WithTail on an empty file just joins chunks. Here a text chunk stands between the acTL and the
  // first fcTL, and the reader has to pass over it.
  Append(unknownFirst, WithTail({}, {fcTL(0, 4, 4, 0, 0, 1, 10, 0, 0), IDAT(green), fcTL(1, 2, 2, 0, 0, 1, 10, 1, 1),
                                     fdAT(2, Deflated(Solid(2, 2, {1, 2, 3, 4}))), IEND()}));
  Bytes cut = withFrameData(fdAT(2, green));
  // IEND takes the last 12 bytes, so 20 also removes the fdAT chunk's checksum and the last 4
  // bytes of its data.
  cut.resize(cut.size() - 20);

  // An fdAT chunk's data starts with a sequence number of 4 bytes, so those of 0 and 2 bytes have
  // no picture data at all. The reader in place has to treat these just as the copying one does.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"whole frames", AnimatedPNG(4, 4, {Whole(4, 4, kRed), Whole(4, 4, kGreen, 2), Whole(4, 4, kBlue, 1)}, 2)},
      {"regions", AnimatedPNG(4, 4, {Whole(4, 4, kRed), Region(2, 2, 1, 1, kGreen, 2, 1), Region(1, 1, 0, 3, kBlue)})},
      {"hidden default image", hidden},
      {"frame data of no bytes", withFrameData(Chunk("fdAT", {}))},
      {"frame data shorter than its sequence number", withFrameData(Chunk("fdAT", {0, 0}))},
      {"frame data in two chunks", withFrameData(WithTail(fdAT(2, Bytes(green.begin(), green.begin() + 9)),
                                                          {fdAT(3, Bytes(green.begin() + 9, green.end()))}))},
      {"other chunks before the frames", unknownFirst},
      {"cut inside the frame data", cut},
      {"more frames announced than held", AnimatedPNG(4, 4, {Whole(4, 4, kRed), Region(2, 2, 0, 0, kGreen)}, 0, 4)},
  };
  for (const auto& c : cases) {
    const std::string copied = EveryFrame(c.file, false);
    EXPECT_EQ(EveryFrame(c.file, true), copied) << c.name;
    // Two empty strings would be equal as well; this makes sure that each case gave at least a
    // frame or a message.
    EXPECT_FALSE(copied.empty()) << c.name;
  }
}

}  // namespace
