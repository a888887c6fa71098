#pragma once
#include <QObject>

class QSocketNotifier;
class QTimer;

namespace px {

class PollSource;

// Serves a PollSource on Qt's event loop: its descriptor for reading (and writing while it has
// output queued) and its time-outs.
class QtPollWatch final : public QObject {
    Q_OBJECT
  public:
    QtPollWatch(PollSource& source, QObject* parent = nullptr);

  private:
    void serve();
    void rearm();

    PollSource& source_;
    QSocketNotifier* read_ = nullptr;
    QSocketNotifier* write_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace px
