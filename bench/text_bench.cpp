// Text throughput: GRPSTRING's UTF-8 -> UTF-16 -> UTF-8 round trip over 1 MB
// of mixed Spanish text and GRPSTRING::Format of a typical log line, each
// beside the standard library doing the same job.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "GRPSTRING.h"
#include "UTF8.h"

namespace {

// About 1 MB of Spanish prose: ASCII with accented letters, ñ, ¿¡ and the
// euro sign (one, two and three bytes per character).
const std::string& SpanishText()
{
    static const std::string text = [] {
        const std::string paragraph =
            "¿Dónde está el señor Muñoz? ¡Qué año tan extraño! El niño pagó 12,50 € por un café "
            "en la cafetería de la estación, y después leyó un capítulo del libro de hechizos "
            "mientras la lluvia caía sobre el tejado. Según él, la canción más bonita es la "
            "que cantaba su abuela en el jardín, junto al limonero.\n";
        std::string result;
        while (result.size() < (1u << 20))
            result += paragraph;
        return result;
    }();
    return text;
}

void GRPSTRING_UTF8RoundTrip(benchmark::State& state)
{
    const std::string& text = SpanishText();
    for (auto _ : state)
    {
        GRPSTRING wide(text);
        std::string back = wide.ConvertToStdString();
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(GRPSTRING_UTF8RoundTrip);

// The same conversion into std::u16string and back with the free helpers.
void StdU16String_UTF8RoundTrip(benchmark::State& state)
{
    const std::string& text = SpanishText();
    for (auto _ : state)
    {
        std::u16string wide = UTF8ToUTF16(text);
        std::string back = UTF16ToUTF8(wide);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(StdU16String_UTF8RoundTrip);

void GRPSTRING_FormatLogLine(benchmark::State& state)
{
    GRPSTRING line;
    int frame = 0;
    for (auto _ : state)
    {
        line.Format(u"[%s] %-20s frame %d: %.2f ms, %u draws, texture %ls (%dx%d)", u"INFO", u"GRPRENDERER::Render",
                    ++frame, 16.6667, 1532u, u"cartas/espada.png", 512, 256);
        benchmark::DoNotOptimize(line.Get());
    }
}
BENCHMARK(GRPSTRING_FormatLogLine);

void StdString_SnprintfLogLine(benchmark::State& state)
{
    std::string line;
    int frame = 0;
    for (auto _ : state)
    {
        char buffer[402];
        const int n = std::snprintf(buffer, sizeof(buffer), "[%s] %-20s frame %d: %.2f ms, %u draws, texture %s (%dx%d)",
                                    "INFO", "GRPRENDERER::Render", ++frame, 16.6667, 1532u, "cartas/espada.png", 512, 256);
        line.assign(buffer, static_cast<size_t>(n));
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(StdString_SnprintfLogLine);

}  // namespace
