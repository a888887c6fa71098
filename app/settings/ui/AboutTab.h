#pragma once
#include <QWidget>

class QCheckBox;
class QPushButton;

namespace px {

class Updater;

// The "Über" tab: the three default cats, the name, the version, one sentence, the web site and the
// update settings.
class AboutTab : public QWidget {
  public:
    explicit AboutTab(Updater& updater, QWidget* parent = nullptr);
    QCheckBox* automaticChecks() const { return auto_; }

  private:
    Updater& updater_;
    QCheckBox* auto_;
};

} // namespace px
