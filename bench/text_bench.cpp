// Text throughput: GRPSTRING's UTF-8 -> UTF-16 -> UTF-8 round trip over 1 MB
// of mixed Spanish text beside an outside converter (the C library's iconv)
// and the engine's free helpers, the 16-bit text and the text back checked
// equal first; and GRPSTRING::Format of a typical log line beside snprintf.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "GRPSTRING.h"
#include "UTF8.h"

namespace {

// About 1 MB of Spanish prose: ASCII with accented letters, ñ, ¿¡ and the
// euro sign (one, two and three bytes per character).
const std::string& SpanishText() {
  static const std::string text = [] {
    const std::string paragraph =
        "¿Dónde está el señor Muñoz? ¡Qué año tan extraño! El niño pagó 12,50 € por un café "
        "en la cafetería de la estación, y después leyó un capítulo del libro de hechizos "
        "mientras la lluvia caía sobre el tejado. Según él, la canción más bonita es la "
        "que cantaba su abuela en el jardín, junto al limonero.\n";
    std::string result;
    while (result.size() < (1u << 20)) result += paragraph;
    return result;
  }();
  return text;
}

void GRPSTRING_UTF8RoundTrip(benchmark::State& state) {
  const std::string& text = SpanishText();
  for (auto _ : state) {
    GRPSTRING wide(text);
    std::string back = wide.ConvertToStdString();
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(GRPSTRING_UTF8RoundTrip);

// The same conversion into std::u16string and back with the free helpers.
void StdU16String_UTF8RoundTrip(benchmark::State& state) {
  const std::string& text = SpanishText();
  for (auto _ : state) {
    std::u16string wide = UTF8ToUTF16(text);
    std::string back = UTF16ToUTF8(wide);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(StdU16String_UTF8RoundTrip);

// UTF-8 to UTF-16 (little-endian, no byte order mark) and back with iconv:
// one converter per direction, opened once, the output sized for the worst
// case so each direction is a single call.
class ICONV_ROUND_TRIP {
 public:
  ICONV_ROUND_TRIP() : toWide(iconv_open("UTF-16LE", "UTF-8")), toNarrow(iconv_open("UTF-8", "UTF-16LE")) {}
  ~ICONV_ROUND_TRIP() {
    iconv_close(toWide);
    iconv_close(toNarrow);
  }
  bool Ready() const { return toWide != (iconv_t)-1 && toNarrow != (iconv_t)-1; }

  bool Run(const std::string& text, std::u16string& wide, std::string& back) {
    wide.resize(text.size());  // never more 16-bit units than bytes
    if (!Convert(toWide, text.data(), text.size(), reinterpret_cast<char*>(wide.data()), wide.size() * 2, wide, 2))
      return false;
    back.resize(wide.size() * 3);
    return Convert(toNarrow, reinterpret_cast<const char*>(wide.data()), wide.size() * 2, back.data(), back.size(),
                   back, 1);
  }

 private:
  template <class STRING>
  static bool Convert(iconv_t converter, const char* in, std::size_t inBytes, char* out, std::size_t outBytes,
                      STRING& result, std::size_t unit) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* source = const_cast<char*>(in);
    char* target = out;
    std::size_t left = outBytes;
    if (iconv(converter, &source, &inBytes, &target, &left) == static_cast<std::size_t>(-1)) return false;
    result.resize((outBytes - left) / unit);
    return true;
  }

  iconv_t toWide, toNarrow;
};

void Iconv_UTF8RoundTrip(benchmark::State& state) {
  const std::string& text = SpanishText();
  ICONV_ROUND_TRIP converter;
  std::u16string wide;
  std::string back;
  {
    const GRPSTRING ours(text);
    if (!converter.Ready() || !converter.Run(text, wide, back) || back != text ||
        wide != std::u16string(ours.Get(), static_cast<std::size_t>(ours.GetSize())) ||
        ours.ConvertToStdString() != text) {
      state.SkipWithError("the conversions differ");
      return;
    }
  }
  for (auto _ : state) {
    std::u16string wideCopy;
    std::string backCopy;
    converter.Run(text, wideCopy, backCopy);
    benchmark::DoNotOptimize(backCopy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(Iconv_UTF8RoundTrip);

void GRPSTRING_FormatLogLine(benchmark::State& state) {
  GRPSTRING line;
  int frame = 0;
  for (auto _ : state) {
    line.Format(u"[%s] %-20s frame %d: %.2f ms, %u draws, texture %ls (%dx%d)", u"INFO", u"GRPRENDERER::Render",
                ++frame, 16.6667, 1532u, u"cartas/espada.png", 512, 256);
    benchmark::DoNotOptimize(line.Get());
  }
}
BENCHMARK(GRPSTRING_FormatLogLine);

void StdString_SnprintfLogLine(benchmark::State& state) {
  std::string line;
  int frame = 0;
  for (auto _ : state) {
    char buffer[402];
    const int n = std::snprintf(buffer, sizeof(buffer), "[%s] %-20s frame %d: %.2f ms, %u draws, texture %s (%dx%d)",
                                "INFO", "GRPRENDERER::Render", ++frame, 16.6667, 1532u, "cartas/espada.png", 512, 256);
    line.assign(buffer, static_cast<size_t>(n));
    benchmark::DoNotOptimize(line.data());
  }
}
BENCHMARK(StdString_SnprintfLogLine);

}  // namespace
