/*
 * Turns a comma-separated script into clicks, typed text and key presses for an onboarding window,
 * and notes the model's state after each step. The script is parsed completely before anything is
 * played; then a coroutine works through the steps with pauses on the main queue, so play()
 * returns while the script is still running. The coroutine holds the model as a raw pointer beside
 * a weak lifetime token and reads it only while that token is alive. After that its lines repeat
 * the last reading.
 */
#include "app/automation/KeyScript.h"

#include "app/onboarding/OnboardingModel.h"
#include "kit/core/MainQueue.h"
#include "kit/core/TextPieces.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace px {

namespace {

// The whole text as a finite decimal number (C locale, an optional leading plus sign).
std::optional<double> keyScriptNumber(std::string_view text) {
    // std::from_chars accepts a minus sign but no plus, so the plus is cut off here. "+5" gives 5,
    // while "+-5" is refused below, as it would otherwise pass as -5.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    if (plus && !text.empty() && text.front() == '-')
        return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check refuses trailing characters: "12px" stops after 12. "inf" and "nan" do parse,
    // so they need the check of their own; an empty text already fails in from_chars.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The state the line after a step shows; kept from the last reading should the model go while
// the window still handles the step.
struct KeyScriptSeen {
    std::string step = "welcome";
    int tour = 0;
    std::string login = "email";
    std::size_t code = 0;
    int shakes = 0;
    std::string message = "-";
};

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", stored as C3 A9,
// counts as one.
std::size_t codePoints(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

KeyScriptSeen keyScriptRead(const OnboardingModel& model) {
    KeyScriptSeen s;
    s.step = std::string(OnboardingModel::toString(model.step()));
    s.tour = model.tour();
    const auto& login = model.login();
    s.login = login.step() == LoginModel::Step::code ? "code" : "email";
    s.code = codePoints(login.code());
    s.shakes = login.shakes();
    s.message = login.message().value_or("-");
    return s;
}

std::string keyScriptLine(std::string_view step, const KeyScriptSeen& s) {
    return "onboarding keys: after " + std::string(step) + " step " + s.step + " tour " +
           std::to_string(s.tour) + " login " + s.login + " code " + std::to_string(s.code) + " shakes " +
           std::to_string(s.shakes) + " message " + s.message;
}

// The steps, target and callback are taken by value because the coroutine's frame must own them
// across its pauses. The queue is only referred to and has to outlive the run.
script::Task keyScriptRun(std::vector<KeyScript::Step> steps, MainQueue& queue, OnboardingModel* model, std::weak_ptr<const bool> modelAlive,
                          std::shared_ptr<KeyTarget> target, std::function<void(std::string_view)> note) {
    KeyScriptSeen seen;
    co_await script::pause(queue, KeyScript::startDelay);
    for (const auto& step : steps) {
        // A closed window ends the steps early, but the closing "done" line is still noted.
        if (!target->windowOpen())
            break;
        target->bringToFront();
        if (const auto* click = std::get_if<KeyScript::Click>(&step.action)) {
            target->click(click->x, click->y);
        } else if (const auto* text = std::get_if<KeyScript::Text>(&step.action)) {
            target->type(text->characters);
        } else if (const auto* press = std::get_if<KeyScript::Press>(&step.action)) {
            for (const auto& key : KeyScript::keys())
                if (key.name == press->name)
                    target->press(key);
        }
        // Read once right after the input and again after the pause. If the model goes during the
        // pause, the line shows what the input had done up to then.
        if (!modelAlive.expired())
            seen = keyScriptRead(*model);
        co_await script::pause(queue, KeyScript::stepInterval);
        if (!modelAlive.expired())
            seen = keyScriptRead(*model);
        note(keyScriptLine(step.text, seen));
    }
    note("onboarding keys: done");
}

} // namespace

const std::array<KeyTarget::Key, 4>& KeyScript::keys() {
    // The arrows carry the function-key characters of the platform the script was first written
    // for; the Qt side sends their key codes and leaves those characters out.
    static const std::array<KeyTarget::Key, 4> table{{
        {"right", 124, U"\uF703"},
        {"left", 123, U"\uF702"},
        {"esc", 53, U"\u001B"},
        {"return", 36, U"\r"},
    }};
    return table;
}

std::vector<KeyScript::Step> KeyScript::parse(std::string_view script) {
    std::vector<Step> steps;
    for (std::string_view text : nonEmptyPieces(script, ',')) {
        const auto parts = nonEmptyPieces(text, ':');
        Action action = Nothing{};
        // The forms in their order: click, typed text, key name.
        if (parts.size() == 3 && parts[0] == "click") {
            auto x = keyScriptNumber(parts[1]);
            auto y = keyScriptNumber(parts[2]);
            if (x && y)
                action = Click{*x, *y};
        } else if (parts.size() == 2 && parts[0] == "text") {
            action = Text{std::string(parts[1])};
        }
        // Only the first part is compared, so "esc:1" also presses esc. A click with a bad number,
        // such as "click:10:abc", arrives here too, matches no key name and stays Nothing. The
        // empty check protects parts[0].
        if (std::holds_alternative<Nothing>(action) && !parts.empty())
            for (const auto& key : keys())
                if (key.name == parts[0])
                    action = Press{std::string(parts[0])};
        steps.push_back({std::string(text), std::move(action)});
    }
    return steps;
}

std::string KeyScript::afterLine(std::string_view step, const OnboardingModel& model) {
    return keyScriptLine(step, keyScriptRead(model));
}

// The lifetime token is taken here, while the model is certain to exist.
void KeyScript::play(std::string script, MainQueue& queue, OnboardingModel& model,
                     std::shared_ptr<KeyTarget> target, std::function<void(std::string_view)> note) {
    keyScriptRun(parse(script), queue, &model, model.lifetime(), std::move(target), std::move(note));
}

} // namespace px
