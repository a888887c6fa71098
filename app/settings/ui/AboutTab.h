#pragma once
#include <QWidget>

namespace px {

// The "Über" tab: the three default cats, the name, the version, one sentence, the web site and
// where updates come from. There is no update switch: a copy on Linux is updated with the package
// it came in or with its source, never by itself.
class AboutTab : public QWidget {
  public:
    explicit AboutTab(QWidget* parent = nullptr);
};

} // namespace px
