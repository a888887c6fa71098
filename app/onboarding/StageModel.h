#pragma once
#include "app/onboarding/StagePet.h"
#include "app/onboarding/StageSurface.h"
#include "kit/core/Geometry.h"
#include "kit/core/Signal.h"
#include "kit/sprites/AnimKind.h"
#include "kit/sprites/SpriteSet.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class Environment;
class FlapArt;
class Random;

// The small animated stage above the onboarding pages: one actor per pet walks, rests, paces,
// goes out through the flap at the right and comes back, as the page's scene asks. Stepped by the
// view's clock (seconds), drawn onto any StageSurface. Main thread only.
class StageModel {
  public:
    // What a pet does in a scene; positions are fractions of the walking range.
    struct Goal {
        enum class Kind { stand, pace, trip, roam, leave };
        Kind kind = Kind::stand;
        double x = 0;                   // stand, trip; pace: the first end
        double b = 0;                   // pace: the other end, walked to first
        AnimKind pose = AnimKind::idle; // stand
        bool operator==(const Goal&) const = default;
    };

    struct Actor {
        StagePet pet;
        SpriteSetPtr sprites;
        bool visible = false;
        double x = 0; // bottom centre
        bool facingRight = false;
        AnimKind kind = AnimKind::idle;
        double kindStart = 0;
        std::optional<double> target; // where a roaming pet heads
        double restUntil = 0;
        double happyUntil = 0;
        int leg = 0; // the end of a pace, or the phase of a trip
        double outSince = -100;
    };

    struct Heart {
        double x = 0, y = 0, start = 0;
    };

    // The stage's measures for a canvas of width w, height h and `unit` points per art pixel.
    struct Geometry {
        double floorY = 0;
        double flapX = 0;           // the flap's centre
        double left = 0, right = 0; // the walking range
        double unit = 1;
        double x(double fraction) const { return left + fraction * (right - left); }
        Rect flap() const;
        static Geometry of(Size size, double unit);
    };

    static constexpr double walkSpeed = 70.0 / 3; // art pixels per second
    static constexpr double runSpeed = 50;
    static constexpr double flapGap = 0.8;   // between two pets coming in
    static constexpr double leaveGap = 0.45; // between two pets going out

    struct Collaborators {
        Random& random;
        // The flap's pictures; FlapArt::shared() when absent.
        const FlapArt* flap = nullptr;
        // A pet's sprites; the pet's own (StagePet::sprites) when absent.
        std::function<SpriteSetPtr(const StagePet&)> spritesFor;
        // The event log; EventLog::note when absent.
        std::function<void(std::string_view)> note;
    };

    explicit StageModel(Collaborators c);

    // Seconds of stage activity already run when a stage first shows: 4 with
    // "PX_TEST_ONBOARDING_SHOTS" (window pictures then show a stage in motion), else 0.
    static double warmUp(const Environment& env);

    static Goal goalFor(const StagePet& pet, std::size_t index, std::size_t count, const StageScene& scene);

    // Advances the stage to `now`. `first` is the stage's first step: pets of every scene but
    // home are then put at their places at once.
    void step(const std::vector<StagePet>& pets, const StageScene& scene, double now, Size size, double unit,
              bool first);
    // One frame of the view: the warm-up steps before the very first one, then the step at now.
    void frame(const std::vector<StagePet>& pets, const StageScene& scene, double now, Size size, double unit,
               double warmUp);
    void draw(StageSurface& surface, Size size, double unit) const;
    // The scene without motion (reduce motion): every pet at its place, the flap shut.
    void drawStill(const std::vector<StagePet>& pets, const StageScene& scene, StageSurface& surface,
                   Size size, double unit);
    static void drawFloor(StageSurface& surface, Size size);
    // A tap at a point of the stage; a pet hit there is happy for a moment.
    void tap(Point at, double unit, Size size);

    // Reduce motion switched on while the stage runs: no hearts any more.
    bool reduceMotion = false;

    const std::vector<Actor>& actors() const { return actors_; }
    const std::vector<Heart>& hearts() const { return hearts_; }
    std::optional<double> last() const { return last_; }
    const std::optional<StageScene>& scene() const { return scene_; }
    double flapOpened() const { return flapOpened_; }
    double lastPass() const { return lastPass_; }
    std::optional<double> travelOut() const { return travelOut_; }
    // The user hit a pet on this stage: the hint sign goes.
    bool clicked() const { return clicked_; }
    // The sign that invites a tap: on the character page until the first pet is hit.
    static constexpr std::string_view signText = "Klick eins an!";
    bool showsSign() const { return scene_ && scene_->kind == StageScene::Kind::character && !clicked_; }
    Signal<> clickedChanged;

  private:
    enum class Entry { flap, fromLeft, atOnce };
    bool walk(Actor& a, double to, double dt, bool run, double now);
    void setKind(Actor& a, AnimKind k, double now);
    void rest(Actor& a, AnimKind pose, double now);
    void addHeart(double x, double floorY, double unit, double at);
    bool enter(Actor& a, const Goal& goal, bool first, const Geometry& g, double now);
    void act(Actor& a, const Goal& goal, const Geometry& g, double now, double dt);
    double roamTarget(const Actor& a, const Geometry& g);
    void drawDevices(StageSurface& surface, Size size, double now) const;
    const FlapArt& flapArt() const;

    Random& random_;
    const FlapArt* flap_;
    std::function<SpriteSetPtr(const StagePet&)> spritesFor_;
    std::function<void(std::string_view)> note_;

    std::vector<Actor> actors_;
    std::vector<Heart> hearts_;
    std::optional<double> last_;
    std::optional<StageScene> scene_;
    double sceneStart_ = 0;
    double flapOpened_ = -100;
    double lastPass_ = -100;
    std::optional<double> travelOut_;
    bool welcomeHeart_ = false;
    bool clicked_ = false;
    double unit_ = 1;
};

} // namespace px
