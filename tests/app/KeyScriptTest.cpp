/*
 * Checks how a comma-separated key script is parsed into steps and then played against the
 * onboarding window on a virtual clock. The parse cases need no fixture. For playback,
 * KeyScriptPlay::play builds a fresh model, hands it to a KeyRecorder that stands in for the
 * window, and collects the log lines. The recorder, the player and the log share one queue, so
 * each event and line carries the virtual time at which it happened. A test must call play first
 * and then advance the queue, because nothing is pressed before that.
 */
#include "app/automation/KeyScript.h"
#include "OnboardingFixture.h"

namespace px::test {
namespace {

TEST(KeyScript, StepsAreReadByTheirForm) {
    using KeyScript::Action;
    using KeyScript::Click;
    using KeyScript::Nothing;
    using KeyScript::Press;
    using KeyScript::Text;
    struct Case {
        const char* script;
        std::vector<std::pair<std::string, Action>> steps;
    };
    // Commas separate steps and empty ones vanish, so ",,esc,," is one step. Within a step colons
    // separate fields and empty fields vanish too, so "click::+7.5::-2" still has two numbers. A
    // step that fits no form stays in the list as Nothing with its text kept, so that playback can
    // still name it in the log.
    const Case cases[] = {
        {"right,right,return",
         {{"right", Press{"right"}}, {"right", Press{"right"}}, {"return", Press{"return"}}}},
        {",,esc,,", {{"esc", Press{"esc"}}}},
        {"left:ignored:too", {{"left:ignored:too", Press{"left"}}}},
        {"RIGHT", {{"RIGHT", Nothing{}}}},
        {"click:100:50", {{"click:100:50", Click{100, 50}}}},
        {"click::+7.5::-2", {{"click::+7.5::-2", Click{7.5, -2}}}},
        {"click:100", {{"click:100", Nothing{}}}},
        {"click:1:2:3", {{"click:1:2:3", Nothing{}}}},
        {"click:1e:2", {{"click:1e:2", Nothing{}}}},
        {"click:inf:2", {{"click:inf:2", Nothing{}}}},
        {"click:+-1:2", {{"click:+-1:2", Nothing{}}}},
        {"text:abc", {{"text:abc", Text{"abc"}}}},
        {"text:a:b", {{"text:a:b", Nothing{}}}},
        {"text", {{"text", Nothing{}}}},
        {":::", {{":::", Nothing{}}}},
        {"", {}},
        {",,,", {}},
    };
    for (const Case& c : cases) {
        const auto steps = KeyScript::parse(c.script);
        // A fatal check, since the loop below indexes both lists by the same i.
        ASSERT_EQ(steps.size(), c.steps.size()) << c.script;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].text, c.steps[i].first) << c.script;
            EXPECT_EQ(steps[i].action, c.steps[i].second) << c.script << " step " << i;
        }
    }
}

// What reached the window, and what the window did with it: the arrows page through the tour as
// the window's key handling does.
struct KeyRecorder final : KeyTarget {
    // Not owned: the fixture holds the model. It has to be alive whenever a right or left key
    // arrives, because press calls into it.
    OnboardingModel* model = nullptr;
    bool open = true;
    std::vector<std::string> events;
    VirtualMainQueue* queue = nullptr;
    bool windowOpen() const override { return open; }
    void bringToFront() override { events.push_back(at() + " front"); }
    void click(double x, double y) override {
        // The casts drop fractions, which keeps the expected strings short: 100.0 is recorded as
        // 100.
        events.push_back(at() + " click " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void type(const std::string& text) override { events.push_back(at() + " type " + text); }
    void press(const Key& key) override {
        events.push_back(at() + " key " + std::string(key.name) + " " + std::to_string(key.code));
        if (key.name == "right" || key.name == "left")
            model->arrow(key.name == "right");
    }
    std::string at() const {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", queue->now());
        return buf;
    }
};

struct KeyScriptPlay : OnboardingFixture {
    // Shared with the player, which receives the same pointer. A test can therefore close the
    // window or read the events while a script is running.
    std::shared_ptr<KeyRecorder> target = std::make_shared<KeyRecorder>();
    std::unique_ptr<OnboardingModel> model;
    std::vector<std::string> lines;

    void play(const std::string& script) {
        // The model, the recorder's pointer to it and the queue are set again on every call, so
        // one test can play several scripts in turn.
        model = makeModel(OnboardingModel::Step::welcome);
        target->model = model.get();
        target->queue = &queue;
        KeyScript::play(script, queue, *model, target, [this](std::string_view line) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.1f ", queue.now());
            lines.push_back(buf + std::string(line));
        });
    }
};

TEST_F(KeyScriptPlay, OneStepEveryIntervalWithTheWindowsStateAfterIt) {
    play("right,click:100:50,text:ab,right,nope");
    // The first step is due 2.0 seconds after the start, so at 1.99 nothing may have reached the
    // window.
    queue.advance(1.99);
    EXPECT_TRUE(target->events.empty());
    queue.advance(10);
    // Steps follow each other by 0.9 seconds: 2.0, 2.9, 3.8, 4.7 and 5.6. The unknown step "nope"
    // still takes its turn and brings the window to the front, but sends no input.
    const std::vector<std::string> events{
        "2.0 front",  "2.0 key right 124", "2.9 front", "2.9 click 100,50", "3.8 front",
        "3.8 type ab", "4.7 front",        "4.7 key right 124", "5.6 front"};
    EXPECT_EQ(target->events, events);
    // A step's line comes 0.9 seconds after the step, just when the next one runs. The fifth step
    // at 5.6 is thus reported at 6.5, together with "done". A dash stands for no message.
    const std::vector<std::string> expected{
        "2.9 onboarding keys: after right step welcome tour 1 login email code 0 shakes 0 message -",
        "3.8 onboarding keys: after click:100:50 step welcome tour 1 login email code 0 shakes 0 message -",
        "4.7 onboarding keys: after text:ab step welcome tour 1 login email code 0 shakes 0 message -",
        "5.6 onboarding keys: after right step welcome tour 2 login email code 0 shakes 0 message -",
        "6.5 onboarding keys: after nope step welcome tour 2 login email code 0 shakes 0 message -",
        "6.5 onboarding keys: done"};
    EXPECT_EQ(lines, expected);
}

TEST_F(KeyScriptPlay, TheSignInStateIsInTheLine) {
    play("esc");
    auto& login = model->login();
    model->setStep(OnboardingModel::Step::signIn);
    login.setStep(LoginModel::Step::code);
    // Three characters but four bytes in UTF-8. The line must say "code 3", so it counts
    // characters, and it gives the length instead of the digits.
    login.setCode("12ä");
    login.setMessage(std::string("Der Code stimmt nicht."));
    queue.advance(3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "2.9 onboarding keys: after esc step signIn tour 0 login code code 3 shakes 0 message "
                        "Der Code stimmt nicht.");
}

TEST_F(KeyScriptPlay, AClosedWindowEndsTheScriptAndAnEmptyOneEndsAtOnce) {
    play("right,right,right");
    // Between the first step at 2.0 and its line at 2.9, so the window closes while that step is
    // still waiting to be reported.
    queue.advance(2.5);
    target->open = false;
    queue.advance(10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "2.9 onboarding keys: done"); // the next step finds no window
    EXPECT_EQ(target->events.size(), 2u);

    lines.clear();
    target->open = true;
    play(",,,"); // at 12.5
    queue.advance(1.9);
    EXPECT_TRUE(lines.empty());
    queue.advance(0.2);
    // Even a script without steps waits out the opening two seconds: 12.5 + 2.0 = 14.5.
    EXPECT_EQ(lines, std::vector<std::string>{"14.5 onboarding keys: done"});
}

TEST_F(KeyScriptPlay, AModelThatGoesMidStepIsShownAsLastSeen) {
    play("right,right");
    queue.advance(2.5);
    model.reset(); // the window went with its model while the step was handled
    // Also keeps the second step from pressing a key, which would go through the recorder's
    // pointer to the model that no longer exists.
    target->open = false;
    queue.advance(10);
    ASSERT_EQ(lines.size(), 2u);
    // Tour page 1 is what the first "right" left behind at 2.0, so the state must have been taken
    // before the model went at 2.5.
    EXPECT_EQ(lines[0], "2.9 onboarding keys: after right step welcome tour 1 login email code 0 shakes 0 message -");
    EXPECT_EQ(lines[1], "2.9 onboarding keys: done");
}

} // namespace
} // namespace px::test
