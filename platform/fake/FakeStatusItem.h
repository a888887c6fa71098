/*
 * Keeps what is set on the status item, so a test can read it back and run the stored action
 * through click().
 */
#pragma once
#include "platform/StatusItem.h"

namespace px {

class FakeStatusItem final : public StatusItem {
  public:
    void setTemplateImage(std::optional<PixelCanvas> art) override {
        image = std::move(art);
        imageSet = true;
    }
    void setToolTip(const std::string& text) override { toolTip = text; }
    void setAppearsDisabled(bool disabled) override { appearsDisabled = disabled; }
    void setAction(std::function<void()> a) override { action = std::move(a); }

    // What a click of the user does.
    void click() {
        if (action)
            action();
    }

    std::optional<PixelCanvas> image;
    // Tells a call that passed no image from no call at all, since image is empty in both cases.
    bool imageSet = false;
    std::string toolTip;
    bool appearsDisabled = false;
    std::function<void()> action;
};

} // namespace px
