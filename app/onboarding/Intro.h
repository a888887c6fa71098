#pragma once
#include "app/onboarding/Bubble.h"
#include "app/pet/PetContext.h"
#include "kit/model/PetId.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class AppSettings;
class BubbleArt;
class OverlayHost;

// The pets' introduction on the desktop after onboarding: every pet that comes in greets with a
// speech bubble ("Hallo, ich bin …!" and its character), then a few tips follow one at a time,
// each pointing at what it explains: a pet near the pointer, the status item, the bowl and the
// ball. Main thread only.
class Intro final : public PetIntro {
  public:
    struct Tip {
        std::string text;
        Bubble::AnchorFn anchor;
        // It points at the status item.
        bool atStatusItem = false;
    };

    struct Collaborators {
        OverlayHost& overlays;
        BubbleArt& art;
        PetRoster& roster;
        const AppSettings& settings;
        // Every pet goes out and those of this desktop come in one by one; false (and nothing
        // done) while away, without pets, or with none placed here.
        std::function<bool()> introduce;
        // How many pets the roster has.
        std::function<std::size_t()> petCount;
        std::function<std::optional<Rect>(Point)> screenAt;
        std::function<bool(Point)> hides;
        std::function<Point()> mouse;
        // The status item's icon on screen, in world coordinates, when the tray says.
        std::function<std::optional<Rect>()> statusItem;
        // The primary monitor's frame: without a tray the status tip points at its top right.
        std::function<std::optional<Rect>()> primaryScreen;
        // Called with true when the tip at the status item comes and with false when it goes: the
        // status item's tooltip would open right over it.
        std::function<void(bool)> statusTipShown;
        // Bowls and ball; none: those tips are skipped.
        PetItems* items = nullptr;
        std::function<void(std::string_view)> note;
    };

    static constexpr double helloLife = 6;
    static constexpr double tipLife = 9;
    static constexpr double firstTipWait = 1.5;
    static constexpr double nextTipWait = 0.8;
    static constexpr double allInLimit = 40;

    explicit Intro(Collaborators c);
    ~Intro() override;

    void start();
    // The introduction of a start: when the roster cannot introduce the pets yet (none of them is
    // here, the household is away), it starts as soon as it can, at the latest frame of this run.
    void startWhenPetsAreHere();
    bool waiting() const { return waiting_; }
    // ---- PetIntro
    void catArrived(Cat& pet) override;
    void allIn() override;
    void tick(double dt) override;

    bool running() const { return running_; }
    bool tipsStarted() const { return tipsStarted_; }
    const std::vector<std::unique_ptr<Bubble>>& bubbles() const { return bubbles_; }
    Bubble* tip() const { return tip_.get(); }
    const std::vector<Tip>& tips() const { return tips_; }
    int tipsTotal() const { return tipsTotal_; }
    double tipWait() const { return tipWait_; }

  private:
    Bubble::Collaborators bubbleParts();
    std::vector<Tip> builtInTips();
    void note(std::string_view line);
    // Drops the tip on screen, if any.
    void dropTip();

    Collaborators c_;
    bool running_ = false;
    bool waiting_ = false;
    std::set<PetId> introduced_;
    std::vector<std::unique_ptr<Bubble>> bubbles_;
    std::vector<Tip> tips_;
    double tipWait_ = 0;
    std::unique_ptr<Bubble> tip_;
    int tipsTotal_ = 3;
    bool tipsStarted_ = false;
    double introWait_ = 0;
    bool tipTaken_ = false;
    bool tipAtStatusItem_ = false;
};

} // namespace px
