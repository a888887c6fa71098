#include "platform/qt/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace px {

namespace {

// The control whose value a wheel over `w` would change: `w` itself or the control it is part
// of (a spin box's text field).
QWidget* valueControl(QWidget* w) {
    for (; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<QScrollBar*>(w))
            return nullptr;
        if (qobject_cast<QAbstractSlider*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            return w;
        if (qobject_cast<QAbstractScrollArea*>(w))
            return nullptr;
    }
    return nullptr;
}

bool isValueControl(QObject* o) {
    return (qobject_cast<QAbstractSlider*>(o) && !qobject_cast<QScrollBar*>(o)) ||
           qobject_cast<QComboBox*>(o) || qobject_cast<QAbstractSpinBox*>(o);
}

class WheelGuardFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Polish && isValueControl(o)) {
            // A wheel would otherwise give the control the focus on its way in, and then the
            // value; clicks and the tab key still focus it.
            auto* w = static_cast<QWidget*>(o);
            if (w->focusPolicy() & Qt::WheelFocus & ~Qt::StrongFocus)
                w->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (e->type() != QEvent::Wheel || !o->isWidgetType())
            return false;
        QWidget* control = valueControl(static_cast<QWidget*>(o));
        if (!control || control->hasFocus())
            return false;
        auto* wheel = static_cast<QWheelEvent*>(e);
        // The page scrolls instead: the nearest scroll area around the control gets the wheel.
        for (QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(up);
            if (!area)
                continue;
            QWidget* viewport = area->viewport();
            const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
            QWheelEvent moved(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                              wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                              wheel->source(), wheel->pointingDevice());
            QCoreApplication::sendEvent(viewport, &moved);
            e->accept();
            return true;
        }
        // No page to scroll: the wheel does nothing here.
        e->accept();
        return true;
    }
};

} // namespace

void WheelGuard::install() {
    static QPointer<WheelGuardFilter> filter;
    auto* app = QCoreApplication::instance();
    if (filter || !app)
        return;
    filter = new WheelGuardFilter(app);
    app->installEventFilter(filter);
}

} // namespace px
