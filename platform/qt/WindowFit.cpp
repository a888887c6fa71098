#include "platform/qt/WindowFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace px::WindowFit {

QSize fitted(QSize wanted, QRect work, QMargins frame) {
    const int w = work.width() - frame.left() - frame.right();
    const int h = work.height() - frame.top() - frame.bottom();
    return {std::max(1, std::min(wanted.width(), w)), std::max(1, std::min(wanted.height(), h))};
}

QRect placed(QSize size, QRect work, QMargins frame) {
    const int outerW = size.width() + frame.left() + frame.right();
    const int outerH = size.height() + frame.top() + frame.bottom();
    int x = work.left() + (work.width() - outerW) / 2;
    int y = work.top() + (work.height() - outerH) / 2;
    // The frame's right and bottom edges in, then its left and top: the title bar wins.
    x = std::max(std::min(x, work.right() + 1 - outerW), work.left());
    y = std::max(std::min(y, work.bottom() + 1 - outerH), work.top());
    return {x + frame.left(), y + frame.top(), size.width(), size.height()};
}

namespace {

// A title bar and thin borders, in the window's own units, until the window manager says.
QMargins usualFrame() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return {4, 28, 4, 4};
}

QRect workArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameOf(const QWidget* w) {
    const QRect outer = w->frameGeometry(), inner = w->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void setClientSize(QWidget* w, QSize size) {
    if (w->minimumSize() == w->maximumSize())
        w->setFixedSize(size);
    else
        w->resize(size);
}

// Right after the window shows, the window manager frames it and moves it: the real frame is
// checked then, a few times, and never later (the user may move the window where they like).
class Keeper final : public QObject {
  public:
    Keeper(QWidget* window, QSize wanted, bool mayShrink)
        : QObject(window), window_(window), wanted_(wanted), mayShrink_(mayShrink) {
        setObjectName(name);
        window->installEventFilter(this);
    }
    static constexpr const char* name = "px-window-fit";
    void armed() { checks_ = 6; }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != window_ || checks_ <= 0)
            return false;
        if (e->type() != QEvent::Move && e->type() != QEvent::Resize && e->type() != QEvent::Show)
            return false;
        --checks_;
        const QMargins frame = frameOf(window_);
        if (frame.isNull())
            return false; // not framed yet
        const QRect work = workArea();
        if (work.isEmpty() || work.contains(window_->frameGeometry()))
            return false;
        const QSize size = mayShrink_ ? fitted(wanted_, work, frame) : window_->size();
        if (size != window_->size())
            setClientSize(window_, size);
        const QRect to = placed(size, work, frame);
        if (to.topLeft() != window_->geometry().topLeft())
            window_->move(to.topLeft() - QPoint(frame.left(), frame.top()));
        return false;
    }

  private:
    QPointer<QWidget> window_;
    QSize wanted_;
    bool mayShrink_;
    int checks_ = 0;
};

} // namespace

void showWithin(QWidget* window, QSize wanted, bool mayShrink) {
    const QRect work = workArea();
    if (!work.isEmpty()) {
        const QMargins frame = window->isVisible() ? frameOf(window) : usualFrame();
        const QSize size = mayShrink ? fitted(wanted, work, frame) : window->size();
        setClientSize(window, size);
        const QRect to = placed(size, work, frame);
        // move() places the frame's top-left corner.
        window->move(to.topLeft() - QPoint(frame.left(), frame.top()));
    }
    auto* keeper =
        dynamic_cast<Keeper*>(window->findChild<QObject*>(Keeper::name, Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new Keeper(window, wanted, mayShrink);
    keeper->armed();
    window->show();
}

} // namespace px::WindowFit
