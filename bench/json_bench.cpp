// JSON reader throughput on generated game data (1 MB and 10 MB), beside
// nlohmann::json on the same text. Before timing, each size checks that both
// readers see the same tree (same keys, same element counts, same scalar
// texts), so the comparison is between equal work.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "JSON.h"

namespace {

// Plain JSON (no comments, no escapes) indented with tabs, which the reader
// drops, so both readers take the same document. Numbers are written the way
// nlohmann prints them back.
std::string GameData(std::size_t target)
{
    std::mt19937 random(42);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    static const char* const words[] = {"iron", "sword", "ember", "tide", "gloam", "wick", "shelf", "rune", "ash"};
    static const char* const classes[] = {"warrior", "mage", "rogue", "neutral"};
    auto word = [&] { return std::string(words[pick(9)]); };

    std::string out = "{\n\t\"version\": 3,\n\t\"cards\": [";
    for (int card = 0; out.size() < target; ++card)
    {
        out += card ? ",\n\t\t{" : "\n\t\t{";
        out += "\"id\": \"card_" + std::to_string(card) + "\", ";
        out += "\"name\": \"" + word() + " " + word() + "\", ";
        out += "\"class\": \"" + std::string(classes[pick(4)]) + "\", ";
        out += "\"cost\": " + std::to_string(pick(10)) + ", ";
        out += "\"attack\": " + std::to_string(pick(20)) + "." + (pick(2) ? "5" : "25") + ", ";
        out += "\"rare\": " + std::string(pick(2) ? "true" : "false") + ", ";
        out += "\"owner\": null, ";
        out += "\"tags\": [\"" + word() + "\", \"" + word() + "\", " + std::to_string(pick(100)) + "],\n\t\t\t";
        out += "\"effects\": [";
        const int effects = 1 + pick(3);
        for (int e = 0; e < effects; ++e)
            out += std::string(e ? ", " : "") + "{\"type\": \"" + word() + "\", \"value\": " +
                   std::to_string(pick(9) - 3) + ", \"target\": \"" + word() + "\"}";
        out += "],\n\t\t\t\"art\": {\"x\": " + std::to_string(pick(512)) + ", \"y\": " + std::to_string(pick(512)) +
               ", \"sheet\": \"cards/" + word() + ".png\"}}";
    }
    out += "\n\t],\n\t\"fx\": [{\"id\": \"burn\", \"file\": \"fx/burn.png\", \"x\": 2, \"y\": 3}]\n}\n";
    return out;
}

// True when the reader's tree holds the same data as nlohmann's.
bool SameTree(const std::json::node& ours, const nlohmann::json& theirs)
{
    if (theirs.is_object())
    {
        if (ours.children.size() != theirs.size() || ours.value.empty() || ours.value.front() != '{')
            return false;
        for (const auto& [key, value] : theirs.items())
        {
            const auto it = ours.children.find(key);
            if (it == ours.children.end() || it->second.name != key || !SameTree(it->second, value))
                return false;
        }
        return true;
    }
    if (theirs.is_array())
    {
        if (ours.value != "array" || ours.elements.size() != theirs.size())
            return false;
        for (std::size_t i = 0; i < theirs.size(); ++i)
            if (!SameTree(ours.elements[i], theirs[i]))
                return false;
        return true;
    }
    if (theirs.is_string())
        return ours.value == theirs.get<std::string>();
    return ours.value == theirs.dump();
}

const std::string& Document(int megabytes)
{
    static const std::string one = GameData(std::size_t(1) << 20);
    static const std::string ten = GameData(std::size_t(10) << 20);
    return megabytes == 1 ? one : ten;
}

void BM_QuorlJson(benchmark::State& state)
{
    const std::string& text = Document(static_cast<int>(state.range(0)));
    {
        const std::json::node check = std::json::parse(text);
        if (check.name != "root" || !SameTree(check, nlohmann::json::parse(text)))
        {
            state.SkipWithError("the trees differ");
            return;
        }
    }
    for (auto _ : state)
    {
        std::json::node root = std::json::parse(text);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_NlohmannJson(benchmark::State& state)
{
    const std::string& text = Document(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        nlohmann::json root = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_QuorlJson)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannJson)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
