/*
 * Stands in for the sound player in tests: system() appends name and volume to `played` in call
 * order, and names() reads the names back, repeats included.
 */
#pragma once
#include "app/senses/PetSounds.h"

#include <string>
#include <utility>
#include <vector>

namespace px::test {

// Records the named sounds; the voices are silent.
class SoundRecorder final : public PetSounds {
  public:
    std::vector<std::pair<std::string, float>> played;
    void meow(const Speaker&, bool) override {}
    void bark(const Speaker&) override {}
    void whine(const Speaker&) override {}
    void say(Voice, const Speaker&) override {}
    bool voicesAllowed(bool) const override { return true; }
    // A constant, so the answer stays 10 even right after a meow() or bark().
    double sinceAnyVoice() const override { return 10; }
    void purr(const Speaker&, double) override {}
    void system(std::string_view name, float volume) override {
        // Copies the text, since a string_view may not outlive the call.
        played.emplace_back(std::string(name), volume);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& p : played)
            out.push_back(p.first);
        return out;
    }
};

} // namespace px::test
