#pragma once

namespace px {

// The window that shows the status panel: placed under the status item when the desktop says
// where it is, else at the top right of the primary screen's work area.
class PanelWindow {
  public:
    virtual ~PanelWindow() = default;
    virtual bool isVisible() const = 0;
    // Shows the panel at its place, above other windows, with the keyboard.
    virtual void present() = 0;
    virtual void dismiss() = 0;
    // The model changed: draw it again; a new size keeps the panel's top edge.
    virtual void refit() = 0;
};

} // namespace px
