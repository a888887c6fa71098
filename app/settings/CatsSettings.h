#pragma once
#include "kit/core/Signal.h"
#include "kit/core/ViewState.h"
#include "kit/model/CatProfile.h"
#include "kit/sprites/CatLooks.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace px {

class AppSettings;

// The pets tab: the cats of the settings record as a list with one selected, adding and removing
// cats, and the write of one cat's profile by its id. Every change goes into the settings record at
// once; the record saves itself and brings the desktop in line. Main thread only.
class CatsSettings {
  public:
    explicit CatsSettings(AppSettings& settings);

    struct Row {
        std::string id;
        std::string name;
        bool enabled = true;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows() const;

    // The selected pet's id; none at first.
    ViewState<std::optional<std::string>> selection{std::nullopt};
    // The tab is shown: with nothing selected the first cat is.
    void shown();

    // "Ausgewählte Katze entfernen" is possible with a selection and at least two cats.
    bool canRemove() const;
    // A new cat named "Katze <n>" with a built-in look, appended and selected.
    void add();
    struct Question {
        std::string message;
        std::string informativeText;
        bool operator==(const Question&) const = default;
    };
    // What the alert before a removal asks; none when there is nothing to remove.
    std::optional<Question> removeQuestion() const;
    // After "Entfernen": the selection moves to the first other cat, then the cat goes (its sprite
    // folder stays).
    void remove();

    // The first profile with that id, if it still exists.
    std::optional<CatProfile> profile(const std::string& id) const;
    // Replaces the first profile with that id; dropped (false) when it is gone.
    bool write(const CatProfile& profile);

    // ---- looks from a photo
    // An analysis of a photo for the pet starts; its ticket goes to photoDone().
    std::uint64_t photoStarted(const std::string& id);
    // The analysis came back. Only the pet's latest photo is applied (a photo chosen earlier that
    // took longer is dropped), onto the pet found by id; a pet removed meanwhile gets nothing.
    // True when the looks were applied.
    bool photoDone(const std::string& id, std::uint64_t ticket,
                   const std::optional<CatLooks::PhotoResult>& result);
    // While any analysis of the pet's photos runs.
    bool analyzing(const std::string& id) const;
    // An analysis ended: the pet's id, and the note for its editor (absent for a photo superseded
    // by a later one).
    Signal<const std::string&, const std::optional<std::string>&> photoFinished;

    static constexpr const char* lookingNote = "Schaue mir das Foto an …";
    static constexpr const char* failedNote = "Mit diesem Bild klappt es leider nicht.";
    // The note after an analysis: the colours found, and whether they come from a cat.
    static std::string resultNote(const CatLooks::PhotoResult& result);

    AppSettings& settings() { return settings_; }

  private:
    struct Photos {
        std::uint64_t latest = 0;
        int running = 0;
    };
    AppSettings& settings_;
    std::map<std::string, Photos> photos_;
    std::uint64_t nextTicket_ = 1;
};

} // namespace px
