// Title lookups over a thumbnail list of 30,000 names shaped like a real repository's, one
// benchmark per stage that ends the lookup, and the index build. Each prints the time per title
// (per build) and its ratio to the goal: 0.1 ms per title, 50 ms per build of 30,000 names.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "tools/title_match.h"

using namespace tools;

namespace {

// The names list ends at exactly this size, since both loops in workload() test it.
constexpr int nameCount = 30000;
// A cap rather than a promise: a stage that few titles reach may hold fewer, so the benchmarks
// divide by the real list size.
constexpr int titlesPerStage = 400;
constexpr double titleGoalSeconds = 100e-6;
constexpr double buildGoalSeconds = 50e-3;

// All lower case, as capitalised() expects; the digits among them pass through it unchanged.
const char* const commonWords[] = {
    "super",  "mario",   "world",  "star",    "wars",    "dragon",  "ball",    "legend",
    "of",     "zelda",   "sonic",  "final",   "fantasy", "street",  "fighter", "mega",
    "man",    "kart",    "racing", "soccer",  "pro",     "tennis",  "golf",    "baseball",
    "battle", "space",   "quest",  "castle",  "knight",  "ninja",   "turtles", "adventure",
    "island", "return",  "power",  "rangers", "disney",  "pokemon", "red",     "blue",
    "gold",   "crystal", "metal",  "gear",    "solid",   "king",    "kong",    "donkey",
    "jungle", "a",       "and",    "the",     "in",      "to",      "de",      "no",
    "2",      "3",       "ii",     "iii",     "iv",      "x",       "64",      "98",
    "2000",   "dx",      "deluxe", "plus",    "turbo"};
// Each tag brings its own leading space, so it is appended straight to a base title.
const char* const regions[] = {" (USA)",           " (Europe)",
                               " (Japan)",         " (USA, Europe)",
                               " (World)",         " (Europe) (En,Fr,De)",
                               " (Japan) (Rev 1)", " (USA) (Rev 1)",
                               " (Beta)",          " (USA) (Proto)",
                               " (Germany)",       " (USA) (Virtual Console)",
                               " (Japan, USA)",    " (France)",
                               " (Spain)",         " (Europe) (Alternate)"};

// A word of two to four syllables; the list's rarer words.
std::string madeUpWord(std::mt19937& random) {
    static const char* const syllables[] = {"ka",  "ro",  "zen", "tor", "mi",  "vex", "la", "dun",
                                            "shi", "gar", "bo",  "ith", "qua", "rel", "um", "fy"};
    std::string word;
    // The remainder is 0 to 2, hence two to four syllables; the same syllable may come twice in a
    // word.
    const int count = 2 + static_cast<int>(random() % 3);
    for (int i = 0; i < count; ++i) word += syllables[random() % std::size(syllables)];
    return word;
}

std::string capitalised(std::string word) {
    // The empty test must come first, as word[0] is read after it. Only ASCII a to z is changed,
    // by the fixed distance of 32 to the capitals: "mario" becomes "Mario", "64" stays "64".
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
        word[0] = static_cast<char>(word[0] - 32);
    return word;
}

// One word, the common ones about half the time.
std::string titleWord(std::mt19937& random) {
    if (random() % 2 == 0) return commonWords[random() % std::size(commonWords)];
    return madeUpWord(random);
}

// One to four words and, one time in three, " -" with one to three more, such as "Super Mario -
// Turbo". Every choice draws from the caller's generator, so an added or removed draw changes all
// titles made after it.
std::string baseTitle(std::mt19937& random) {
    std::string title;
    const int words = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < words; ++i) title += (i ? " " : "") + capitalised(titleWord(random));
    if (random() % 3 == 0) {
        title += " -";
        const int more = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < more; ++i) title += " " + capitalised(titleWord(random));
    }
    return title;
}

// One entry in bases stands for one to three entries in names, so the two vectors' indices don't
// correspond.
struct Workload {
    std::vector<std::string> names;
    std::vector<std::string> bases;
};

const Workload& workload() {
    static const Workload made = [] {
        // The fixed seed and plain remainders, in place of the library's distributions, give the
        // same names on every run, which keeps the timings comparable.
        std::mt19937 random(17);
        Workload w;
        while (w.names.size() < nameCount) {
            const std::string base = baseTitle(random);
            w.bases.push_back(base);
            const int variants = 1 + static_cast<int>(random() % 3);
            // The size is tested here too, so that a base with three variants drawn at 29,999
            // names adds only one. Variants draw their tags independently and may repeat a name.
            for (int i = 0; i < variants && w.names.size() < nameCount; ++i) {
                w.names.push_back(base + regions[random() % std::size(regions)]);
            }
        }
        return w;
    }();
    return made;
}

// As the thumbnail sources build an index from a list file.
ThumbIndex buildIndex(const std::vector<std::string>& names) {
    ThumbIndex index;
    index.reserve(names.size());
    for (const std::string& name : names) index.addName(name);
    return index;
}

// Built on first use and kept until the program ends, so the lookup stages share one index and
// none of them times its construction.
const ThumbIndex& sharedIndex() {
    static const ThumbIndex index = buildIndex(workload().names);
    return index;
}

// The values index the five lists of titlesByStage(); a new stage needs a sixth list there.
enum class Stage { FullName, Key, Substring, Words, Nothing };

// Walks the stages in turn and names the first that gives a result. A title whose key is listed
// ends at FullName or Key and never reaches the substring or word search. The order has to match
// findThumbName's, or titles would be timed under the wrong stage.
Stage stageOf(const ThumbIndex& index, const std::string& title) {
    const std::string key = titleKey(title);
    const auto sameKey = index.byKey.find(key);
    if (sameKey != index.byKey.end()) {
        // Several names can share one key, so each is compared with the title before the match
        // counts as by key only.
        for (uint32_t id : sameKey->second.ids) {
            if (index.listed[id].name == title) return Stage::FullName;
        }
        return Stage::Key;
    }
    if (!matchBySubstring(index, key, title).empty()) return Stage::Substring;
    if (!matchByWords(index, title).empty()) return Stage::Words;
    return Stage::Nothing;
}

// Titles spelt as a user's files are: the exact name, other cases and tags, a word more or
// less, words in another order, and titles the list lacks. Sorted by the stage that ends them.
const std::vector<std::vector<std::string>>& titlesByStage() {
    static const std::vector<std::vector<std::string>> sorted = [] {
        const Workload& w = workload();
        const ThumbIndex& index = sharedIndex();
        std::vector<std::vector<std::string>> byStage(5);
        std::mt19937 random(23);
        auto add = [&](const std::string& title) {
            auto& list = byStage[static_cast<size_t>(stageOf(index, title))];
            // A title for a full list is dropped, though it has already cost a classification.
            if (list.size() < titlesPerStage) list.push_back(title);
        };
        // The bound ends the search even if some stage never fills; its list then stays short or
        // empty.
        for (int round = 0; round < 200000; ++round) {
            bool full = true;
            for (const auto& list : byStage) full = full && list.size() >= titlesPerStage;
            if (full) break;
            // Drawn in every round, also for the cases that don't use it.
            const std::string& base = w.bases[random() % w.bases.size()];
            switch (random() % 6) {
                case 0:
                    add(w.names[random() % w.names.size()]);
                    break;
                case 1:
                    add(base);
                    break;
                case 2:
                    add(base + " " + capitalised(titleWord(random)) + " (USA)");
                    break;
                case 3: {
                    // Drops the last word: "Super Mario Kart" gives "Super Mario". A base of one
                    // word has no space and goes in whole.
                    const size_t space = base.rfind(' ');
                    add(space == std::string::npos ? base : base.substr(0, space));
                    break;
                }
                case 4: {
                    // Moves the first word to the end: "Super Mario Kart" gives "Mario Kart
                    // Super".
                    const size_t space = base.find(' ');
                    add(space == std::string::npos
                            ? base
                            : base.substr(space + 1) + " " + base.substr(0, space));
                    break;
                }
                default:
                    // A fresh title is usually not in the list, but it may match by chance, so
                    // stageOf() still decides where it belongs.
                    add(baseTitle(random));
                    break;
            }
        }
        return byStage;
    }();
    return sorted;
}

// Times the loop by hand so that the figures per title and the ratio to the goal print as
// plain numbers: microseconds per title (milliseconds per build), and 1 or below meets the goal.
// What the body returns is taken apart after the clock has stopped.
template <typename Body>
void timed(benchmark::State& state, double count, double goalSeconds, const char* unitName,
           double unitSeconds, Body body) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto made = body();
        benchmark::DoNotOptimize(made);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The benchmarks using this must be registered with UseManualTime(), or the library
        // reports its own clock instead of this value.
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    // The mean over all iterations, in seconds per item. With 400 titles and passes of 0.02 s it
    // is 50e-6: 50 us per title and a goal ratio of 0.5.
    const double each = seconds / static_cast<double>(state.iterations()) / count;
    state.counters[unitName] = each / unitSeconds;
    state.counters["goal_ratio"] = each / goalSeconds;
}

void BM_FindThumbName(benchmark::State& state, Stage stage) {
    // The index and the titles are made before the timed loop; as both are static, repeated calls
    // of this function don't make them again.
    const ThumbIndex& index = sharedIndex();
    const std::vector<std::string>& titles = titlesByStage()[static_cast<size_t>(stage)];
    // Also keeps timed() from dividing by a count of zero.
    if (titles.empty()) {
        state.SkipWithError("no titles end at this stage");
        return;
    }
    state.counters["titles"] = static_cast<double>(titles.size());
    timed(state, static_cast<double>(titles.size()), titleGoalSeconds, "us_per_title", 1e-6, [&] {
        size_t found = 0;
        // Summing the hits gives the body a result that depends on every lookup, so that none can
        // be optimised away.
        for (const std::string& title : titles) found += !findThumbName(index, title).empty();
        return found;
    });
}
// The library's own time column shows a pass over all the stage's titles; the time of one title is
// in the us_per_title counter.
BENCHMARK_CAPTURE(BM_FindThumbName, full_name, Stage::FullName)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindThumbName, key, Stage::Key)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindThumbName, substring, Stage::Substring)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindThumbName, words, Stage::Words)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindThumbName, nothing_found, Stage::Nothing)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_BuildThumbIndex(benchmark::State& state) {
    const std::vector<std::string>& names = workload().names;
    // The names are ready before the clock starts. With a count of 1 the figure is for a whole
    // build: 0.04 s gives 40 ms_per_build and a goal ratio of 0.8.
    timed(state, 1, buildGoalSeconds, "ms_per_build", 1e-3, [&] { return buildIndex(names); });
}
BENCHMARK(BM_BuildThumbIndex)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
