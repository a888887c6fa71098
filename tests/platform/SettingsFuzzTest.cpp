// Random and mutated settings files for a few seconds: whatever is on disk, the start neither
// crashes nor hangs, and the first save afterwards leaves a file the next start reads.
#include "app/core/AppSettings.h"
#include "kit/core/JsonText.h"
#include "kit/core/MainQueue.h"
#include "platform/linux/FileDefaults.h"

#include "tests/common/Fuzz.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <random>
#include <sys/stat.h>

using namespace px;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const char* const fragments[] = {
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"",
    "\\",
    "\\u0000",
    "\\ud800",
    "null",
    "true",
    "false",
    "-0",
    "1e999",
    "-1e999",
    "NaN",
    "18446744073709551616",
    "-9223372036854775809",
    "0.1",
    "\"cats\"",
    "\"scale\"",
    "\"quietFrom\"",
    "\"personality\"",
    "\"activity\"",
    "\"Purrmanorix.settings.v1\"",
    "\"foodBowl\"",
    "\xff",
    "\xc3\x28",
    "\n",
    " ",
    "/*",
    "*/",
};

std::string seedDocument() {
    CatProfile cat = CatProfile::defaults().front();
    // A valid starting text keeps many mutants close to readable JSON, so they get past the
    // parser. It holds an unknown key inside the record and another beside it.
    json record = {{"cats", {toJson(cat)}}, {"scale", 2.5},      {"quietFrom", 22},
                   {"catBowlStyle", "b"},   {"foodBowl", false}, {"future", {{"x", {1, 2}}}}};
    return json{{AppSettings::key, record}, {AppSettings::welcomedKey, true}, {"other", "v"}}.dump();
}

// Applies one to eight random edits, each on the result of the one before. The text is taken by
// value, so the caller's seed text stays intact, and all randomness comes from rng, so a seed
// repeats the same sequence of texts.
std::string mutate(std::string text, std::mt19937& rng) {
    // Gives 0 to n - 1; n must be at least 1, since n - 1 would wrap at zero.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const int steps = 1 + int(pick(8));
    for (int i = 0; i < steps; ++i) {
        // May equal the size, so an insert can also append; edits that need an existing byte clamp
        // it to the last one.
        const std::size_t at = text.empty() ? 0 : pick(text.size() + 1);
        switch (pick(7)) {
        case 0: // insert a fragment
            text.insert(at, fragments[pick(std::size(fragments))]);
            break;
        case 1: // delete a run
            if (!text.empty())
                text.erase(std::min(at, text.size() - 1), 1 + pick(16));
            break;
        case 2: // flip a byte
            if (!text.empty())
                text[std::min(at, text.size() - 1)] ^= char(1 << pick(8));
            break;
        case 3: // truncate
            text.resize(at);
            break;
        case 4: { // nest a value deeply, around the limit
            // Gives maxDepth - 5 to maxDepth + 6, so both sides of the limit are tried.
            const std::size_t depth = JsonText::maxDepth - 5 + pick(12);
            const bool obj = pick(2) == 0;
            std::string open, close;
            for (std::size_t d = 0; d < depth; ++d) {
                open += obj ? "{\"k\":" : "[";
                close += obj ? "}" : "]";
            }
            text.insert(at, open + "1" + close);
            break;
        }
        case 5: { // repeat a slice
            // substr cuts the length at the end of the text and returns a copy, so inserting it
            // into the same string is fine.
            const std::size_t len = pick(64);
            text.insert(at, text.substr(at, len));
            break;
        }
        default: // random bytes
            for (std::size_t n = pick(8); n > 0; --n)
                text.insert(text.begin() + long(std::min(at, text.size())), char(pick(256)));
            break;
        }
    }
    return text;
}

} // namespace

TEST(SettingsFuzz, AnyFileStartsAndTheNextSaveReadsBack) {
    const unsigned seed = test::fuzzSeed();
    SCOPED_TRACE("PX_FUZZ_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    test::TempDir dir;
    const fs::path file = dir.path / "Purrmanorix.json";
    const std::string seedText = seedDocument();
    const auto until = test::fuzzUntil();
    int runs = 0;
    while (std::chrono::steady_clock::now() < until) {
        // A fresh folder each round, so nothing saved or set aside by an earlier round is read.
        fs::remove_all(dir.path);
        fs::create_directories(dir.path);
        const std::string text = mutate(seedText, rng);
        std::ofstream(file, std::ios::binary) << text;
        {
            FileDefaultsDomains domains(dir.path);
            VirtualMainQueue queue;
            AppSettings settings(domains.standard(), queue);
            for (const auto& k : domains.standard().keys())
                (void)domains.standard().value(k);
            // The seed text has no speed, so finding 2.0 later shows that this save reached the
            // disk.
            settings.set(&SettingsValues::speed, 2.0);
            queue.runPending();
        }
        // Opened after the first domains are gone, as a next start would be.
        FileDefaultsDomains again(dir.path);
        auto record = again.standard().value(AppSettings::key);
        // Stops here on failure, because the next line dereferences the record.
        ASSERT_TRUE(record && record->is_object()) << "after: " << text;
        EXPECT_EQ((*record)["speed"], 2.0) << text;
        // A parse that succeeds holds nothing deeper than the limit.
        if (auto parsed = JsonText::parse(text)) {
            EXPECT_TRUE(
                JsonText::nestingWithin(parsed->dump(-1, ' ', false, json::error_handler_t::replace)));
        }
        ++runs;
    }
    // Fails if the time ran out before a single text was tried.
    EXPECT_GT(runs, 0);
}
