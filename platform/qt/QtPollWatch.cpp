#include "platform/qt/QtPollWatch.h"

#include "platform/PollSource.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cmath>

namespace px {

QtPollWatch::QtPollWatch(PollSource& source, QObject* parent) : QObject(parent), source_(source) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { serve(); });
    if (source_.fd() < 0)
        return;
    read_ = new QSocketNotifier(source_.fd(), QSocketNotifier::Read, this);
    write_ = new QSocketNotifier(source_.fd(), QSocketNotifier::Write, this);
    connect(read_, &QSocketNotifier::activated, this, [this] { serve(); });
    connect(write_, &QSocketNotifier::activated, this, [this] { serve(); });
    rearm();
}

void QtPollWatch::serve() {
    source_.dispatch();
    rearm();
}

void QtPollWatch::rearm() {
    if (source_.fd() < 0) {
        // the source closed its descriptor: nothing more to watch
        if (read_)
            read_->setEnabled(false);
        if (write_)
            write_->setEnabled(false);
        timer_->stop();
        return;
    }
    if (write_)
        write_->setEnabled(source_.wantsWrite());
    if (auto t = source_.timeout(); t && std::isfinite(*t)) {
        // a wait longer than a day is as good as none, and keeps the conversion in range
        timer_->start(int(std::ceil(std::min(*t, 86400.0) * 1000)));
    } else {
        timer_->stop();
    }
}

} // namespace px
