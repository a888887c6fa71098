#pragma once
#include "kit/api/VetPractice.h"
#include "kit/core/Signal.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace px {

class VetSearch;

// One practice: name with the emergency badge, address and opening hours on the left; the
// distance, the call button and the web and map links on the right.
class VetRow : public QWidget {
  public:
    VetRow(const VetPractice& vet, const std::function<void(const std::string&)>& open,
           QWidget* parent = nullptr);
};

// The "Tierärzte" tab: the search field, the emergency switch and the search button, the message
// line, the practices found and the data notice. Links go to `open`, which hands only web and
// phone links to the desktop.
class VetsTab : public QWidget {
  public:
    VetsTab(VetSearch& search, std::function<void(const std::string&)> open, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refresh();

    VetSearch& search_;
    std::function<void(const std::string&)> open_;
    QLineEdit* field_;
    QCheckBox* emergency_;
    QPushButton* button_;
    QLabel* message_;
    // the practices' list, or while none was found the hint what to do
    QStackedWidget* results_;
    QLabel* hint_;
    QWidget* list_;
    QVBoxLayout* rows_;
    std::vector<VetPractice> shown_; // the results the rows were built from
    Connection changed_;
};

} // namespace px
