/*
 * Lays out the onboarding window and keeps it in step with the model. Changes of the model, the
 * session or the storage notice all lead to refresh(), which either updates the current page or,
 * when the page's id has changed, has swapPage() build a new one and slide it in. Buttons and keys
 * call the model and leave the display to the refresh that its change brings. detach() ends this
 * by replacing the children with a picture of the window, and a set frozen_ then marks that state
 * for painting and keys.
 */
#include "app/onboarding/ui/OnboardingWindow.h"

#include "app/onboarding/OnboardingMacText.h"
#include "app/onboarding/ui/Brand.h"
#include "app/onboarding/ui/Pieces.h"
#include "app/onboarding/ui/Symbols.h"
#include "kit/api/AccountSession.h"
#include "kit/core/Random.h"
#include "kit/onboarding/OnboardingText.h"
#include "platform/qt/WheelGuard.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWindow>

#include <cmath>

namespace px {

namespace {

// The content column has a margin of 44 on both sides, hence the 88 taken from its width. The rows
// are stacked from the bottom up: the secondary button starts 42 above the window's lower edge,
// and the primary one, 48 high, ends 12 above it. Pages get what is left between the top bar and
// the primary button.
constexpr int contentLeft = OnboardingWindow::stageWidth + 44;
constexpr int contentWidth = OnboardingWindow::width - OnboardingWindow::stageWidth - 88;
constexpr int topBarY = 16;
constexpr int secondaryY = OnboardingWindow::height - 22 - 20;
constexpr int primaryY = secondaryY - 12 - 48;
constexpr int pageTop = topBarY + 30;
constexpr int pageBottom = primaryY;

} // namespace

// ---- StepProgressView

StepProgressView::StepProgressView(QWidget* parent) : QWidget(parent) {
    setObjectName("onboarding-progress");
    // Three segments of 38 with two gaps of 5 make 124.
    setFixedSize(3 * 38 + 2 * 5, 5);
    move_ = new QVariantAnimation(this);
    move_->setDuration(350);
    move_->setEasingCurve(QEasingCurve::InOutQuad);
    move_->setStartValue(0.0);
    move_->setEndValue(1.0);
    // Each segment moves in a straight line from its old fill to its new one: from 0.25 to 1 it
    // stands at 0.625 when k is 0.5.
    QObject::connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        double k = v.toDouble();
        for (int i = 0; i < 3; ++i)
            shown_[std::size_t(i)] =
                from_[std::size_t(i)] + (to_[std::size_t(i)] - from_[std::size_t(i)]) * k;
        update();
    });
}

void StepProgressView::set(const OnboardingFrame::Progress& progress) {
    setAccessibleName(QString::fromStdString(progress.label));
    if (progress.parts == to_)
        return;
    // Starts from what is on screen, not from the last target, so a change during a running move
    // does not jump.
    from_ = shown_;
    to_ = progress.parts;
    // Nobody sees a move while the widget is hidden, so the new values apply at once.
    if (!isVisible()) {
        shown_ = to_;
        update();
        return;
    }
    // start() has no effect on a running animation, so it is stopped first to begin again at 0.
    move_->stop();
    move_->start();
}

void StepProgressView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        QRectF seg(i * (38 + 5), 0, 38, 5);
        p.setBrush(Brand::color(Brand::text, 0.12));
        p.drawRoundedRect(seg, 2.5, 2.5);
        // Held to 0 to 1 so that a fill cannot leave its segment.
        double f = std::max(0.0, std::min(1.0, shown_[std::size_t(i)]));
        if (f > 0) {
            p.setBrush(Brand::color(Brand::accent));
            p.drawRoundedRect(QRectF(seg.left(), 0, 38 * f, 5), 2.5, 2.5);
        }
    }
}

// ---- the window

OnboardingWindow::OnboardingWindow(OnboardingModel& model, AccountSession& session, Hooks hooks,
                                   QWidget* parent)
    : QWidget(parent), model_(model), session_(session),
      hooks_(std::move(hooks)), context_{model, session, hooks_.now, hooks_.openURL, hooks_.storageNotice} {
    // From here to the end the order matters: refresh() at the bottom uses the stage, the buttons,
    // the menu and the transition, so all of them must exist before it runs and before a signal
    // can call it.
    WheelGuard::install();
    setFixedSize(width, height);
    setWindowTitle(QStringLiteral("Purrmanorix"));
    setObjectName("onboarding-window");
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Brand::color(Brand::background));
    pal.setColor(QPalette::WindowText, Brand::color(Brand::text));
    pal.setColor(QPalette::Text, Brand::color(Brand::text));
    pal.setColor(QPalette::Base, Brand::color(Brand::card));
    pal.setColor(QPalette::Button, Brand::color(Brand::card));
    pal.setColor(QPalette::ButtonText, Brand::color(Brand::text));
    pal.setColor(QPalette::Highlight, Brand::color(Brand::accent));
    setPalette(pal);

    stage_ =
        new OnboardingStage({hooks_.now, hooks_.reduceMotion, hooks_.stageWarmUp}, Random::shared(), this);
    stage_->setGeometry(0, 0, stageWidth, height);

    back_ = new QuietButton(std::string(OnboardingText::back), this);
    back_->makeRound();
    back_->setObjectName("onboarding-back");
    back_->setToolTip(QString::fromStdString(std::string(OnboardingText::back)));
    back_->setAccessibleName(QString::fromStdString(std::string(OnboardingText::back)));
    back_->move(contentLeft, topBarY);
    QObject::connect(back_, &QAbstractButton::clicked, this, [this] { model_.back(); });

    progress_ = new StepProgressView(this);
    menu_ = new QToolButton(this);
    menu_->setObjectName("onboarding-menu");
    menu_->setAutoRaise(true);
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setToolTip(QString::fromStdString(std::string(OnboardingMacText::more)));
    menu_->setFixedSize(22, 22);
    {
        // 44 pixels at a ratio of 2 make an icon of 22 points, which stays sharp on dense screens.
        // The painter is ended before the image is turned into a pixmap.
        QImage icon(44, 44, QImage::Format_ARGB32_Premultiplied);
        icon.setDevicePixelRatio(2);
        icon.fill(Qt::transparent);
        QPainter ip(&icon);
        Symbols::paint(ip, "ellipsis.circle", QRectF(1, 1, 20, 20), Brand::color(Brand::accent));
        ip.end();
        menu_->setIcon(QIcon(QPixmap::fromImage(icon)));
        menu_->setIconSize(QSize(20, 20));
        menu_->setStyleSheet(
            QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    }
    auto* menu = new QMenu(menu_);
    QObject::connect(menu->addAction(QStringLiteral("Purrmanorix beenden")), &QAction::triggered, this,
                     [this] {
                         if (hooks_.quit)
                             hooks_.quit();
                     });
    auto* remove = menu->addAction(QStringLiteral("Alles von diesem Computer entfernen …"));
    remove->setEnabled(bool(hooks_.removeEverything));
    QObject::connect(remove, &QAction::triggered, this, [this] {
        if (hooks_.removeEverything)
            hooks_.removeEverything();
    });
    menu_->setMenu(menu);
    menu_->move(width - 44 - menu_->width(), topBarY + 4);
    progress_->move(menu_->x() - 12 - progress_->width(), topBarY + 12);

    primary_ = new PrimaryButton(this);
    primary_->setObjectName("onboarding-primary");
    primary_->setGeometry(contentLeft, primaryY, contentWidth, 48);
    // The action is looked up at the click, so the button carries out whatever the last refresh()
    // stored. The state is tested again here as it is for the Return key.
    QObject::connect(primary_, &QAbstractButton::clicked, this, [this] {
        if (action_ && action_->enabled && !action_->busy)
            OnboardingFrame::perform(model_, action_->action);
    });
    secondary_ = new QuietButton("", this);
    // One button serves two purposes; secondaryKind_ from the last refresh() tells which one is
    // meant.
    QObject::connect(secondary_, &QAbstractButton::clicked, this, [this] {
        if (secondaryKind_ == OnboardingFrame::Secondary::haveAccount)
            model_.skipTour();
        else if (secondaryKind_ == OnboardingFrame::Secondary::autostartNo)
            model_.answerAutostart(false);
    });

    transition_ = new QVariantAnimation(this);
    transition_->setStartValue(0.0);
    transition_->setEndValue(1.0);

    modelChanged_ = model_.changed.connect([this] { refresh(); });
    sessionChanged_ = session_.changed.connect([this] { refresh(); });
    if (hooks_.storageChanged)
        storageChanged_ = hooks_.storageChanged->connect([this] { refresh(); });
    refresh();
}

OnboardingWindow::~OnboardingWindow() = default;

void OnboardingWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The window's key monitor sits on the top-level window, which may hold this one in a
    // scroll area on a small screen.
    if (QWindow* handle = window()->windowHandle(); handle && !monitoring_) {
        // The native window exists only once the widget has been shown or created, so this cannot
        // be done in the constructor. monitoring_ keeps later shows from installing the filter
        // again.
        handle->installEventFilter(this);
        monitoring_ = true;
    }
    // Queued so that the page hears of it after the show event has been handled. The QPointer
    // covers a page that is replaced before then.
    if (page_)
        QMetaObject::invokeMethod(
            this,
            [p = QPointer<OnboardingPage>(page_)] {
                if (p)
                    p->appeared();
            },
            Qt::QueuedConnection);
}

// Places a page in the content column, centred between the top bar and the primary button and
// moved sideways by dx. Heights are asked for at the column's width, because wrapped text grows
// taller as it gets narrower. With 500 available, a page 300 high starts at 46 + 100 = 146, while
// one that fills the space gets 488 and starts at 52.
void OnboardingWindow::placePage(QWidget* page, double dx) {
    int h = page->hasHeightForWidth() ? page->heightForWidth(contentWidth) : page->sizeHint().height();
    if (page->layout() && page->layout()->hasHeightForWidth())
        h = page->layout()->totalHeightForWidth(contentWidth);
    auto* onboardingPage = dynamic_cast<OnboardingPage*>(page);
    if (onboardingPage && onboardingPage->fills())
        h = pageBottom - pageTop - 12;
    // A page that asks for more is cut to the space, so it does not reach the button.
    h = std::min(h, pageBottom - pageTop - 12);
    int y = pageTop + (pageBottom - pageTop - h) / 2;
    page->setGeometry(int(std::lround(contentLeft + dx)), y, contentWidth, h);
}

// Replaces the current page by the one the model now asks for. Both stay alive during the
// transition, the old one disabled, and the old one is deleted at its end. With reduced motion
// they fade in place without sliding.
void OnboardingWindow::swapPage() {
    const double d = OnboardingFrame::slide(model_);
    const bool reduced = hooks_.reduceMotion && hooks_.reduceMotion();
    // A change during a running transition drops the page that was still leaving; the one that was
    // arriving becomes the next to leave.
    if (leaving_)
        delete leaving_;
    QWidget* old = page_;
    page_ = makePage(context_, this);
    page_->show();
    placePage(page_, 0);
    transition_->stop();
    // The handlers belong to one pair of pages and hold bare pointers to their effects. Setting a
    // new effect on a page deletes its old one, so the handlers of an interrupted transition must
    // be gone before that happens below.
    QObject::disconnect(transition_, nullptr, this, nullptr);
    // The first page, or one changed while the window is hidden, appears without a transition. If
    // the window is hidden, showEvent() calls appeared() later, so it is queued here only for a
    // visible window.
    if (!old || !isVisible()) {
        delete old;
        if (isVisible())
            QMetaObject::invokeMethod(
                this,
                [p = QPointer<OnboardingPage>(page_)] {
                    if (p)
                        p->appeared();
                },
                Qt::QueuedConnection);
        return;
    }
    leaving_ = old;
    old->setEnabled(false);
    auto* fadeIn = new QGraphicsOpacityEffect(page_);
    fadeIn->setOpacity(0);
    page_->setGraphicsEffect(fadeIn);
    auto* fadeOut = new QGraphicsOpacityEffect(old);
    old->setGraphicsEffect(fadeOut);
    transition_->setDuration(reduced ? 250 : 400);
    transition_->setEasingCurve(reduced ? QEasingCurve::InOutQuad : QEasingCurve::OutCubic);
    QPointer<OnboardingPage> incoming = page_;
    QPointer<QWidget> outgoing = old;
    const int baseX = contentLeft;
    // Fades and slides both pages by the same fraction. With d = 40 and k = 0.25 the new page is
    // 30 right of its place and the old one 10 left of it. The vertical position is read each
    // time, since refresh() may place the page anew meanwhile. Each effect is touched only while
    // its page lives, because the page owns it.
    QObject::connect(transition_, &QVariantAnimation::valueChanged, this,
                     [incoming, outgoing, fadeIn, fadeOut, d, reduced, baseX](const QVariant& v) {
                         double k = v.toDouble();
                         if (incoming) {
                             fadeIn->setOpacity(k);
                             incoming->move(int(std::lround(baseX + (reduced ? 0 : d * (1 - k)))),
                                            incoming->y());
                         }
                         if (outgoing) {
                             fadeOut->setOpacity(1 - k);
                             outgoing->move(int(std::lround(baseX - (reduced ? 0 : d * k))), outgoing->y());
                         }
                     });
    // Runs when the transition reaches its end; stopping it early does not emit finished.
    QObject::connect(transition_, &QVariantAnimation::finished, this, [this, incoming, outgoing] {
        if (outgoing)
            delete outgoing.data();
        if (incoming) {
            // Removes and deletes the effect, so the page is painted directly again and not
            // through an offscreen picture.
            incoming->setGraphicsEffect(nullptr);
            incoming->appeared();
        }
    });
    transition_->start();
}

// Brings everything shown in line with the model. Calls that arrive while it runs, such as a
// change raised by a page being built, return at once, so it cannot nest and swap a page in the
// middle of a swap.
void OnboardingWindow::refresh() {
    if (refreshing_)
        return;
    refreshing_ = true;
    auto id = OnboardingFrame::pageID(model_);
    if (id != pageID_ || !page_) {
        pageID_ = id;
        swapPage();
    } else {
        page_->refresh();
        // The present offset is passed on, so a page that is still sliding keeps its place while
        // its height is worked out again.
        placePage(page_, page_->x() - contentLeft);
    }
    stage_->set(OnboardingFrame::stagePets(model_), OnboardingFrame::scene(model_),
                OnboardingFrame::stageLabel(model_));
    back_->setVisible(model_.canGoBack());
    progress_->set(OnboardingFrame::progress(model_));
    menu_->setVisible(OnboardingFrame::showsMenu(model_));

    // Kept for the click and the Return key, which act on it later. Without an action the button
    // is hidden.
    action_ = OnboardingFrame::primary(model_);
    primary_->setVisible(action_.has_value());
    if (action_) {
        primary_->setText(QString::fromStdString(action_->title));
        primary_->setEnabled(action_->enabled && !action_->busy);
        primary_->setBusy(action_->busy);
    }
    secondaryKind_ = OnboardingFrame::secondary(model_);
    switch (secondaryKind_) {
    case OnboardingFrame::Secondary::haveAccount:
        secondary_->setLabel(std::string(OnboardingText::haveAccount));
        secondary_->setObjectName("onboarding-have-account");
        break;
    case OnboardingFrame::Secondary::autostartNo:
        secondary_->setLabel("Nein");
        secondary_->setObjectName("onboarding-autostart-no");
        break;
    case OnboardingFrame::Secondary::none:
        break;
    }
    secondary_->setVisible(secondaryKind_ != OnboardingFrame::Secondary::none);
    // The label may have changed, so the size is settled before the button is centred by its
    // width.
    secondary_->adjustSize();
    secondary_->move(contentLeft + (contentWidth - secondary_->width()) / 2, secondaryY);
    refreshing_ = false;
}

// Turns the window into a still picture of itself. A second call returns early, as the picture is
// already there.
void OnboardingWindow::detach() {
    if (!frozen_.isNull())
        return;
    // Taken before the children are deleted, since grab() renders them along with the window.
    frozen_ = grab();
    modelChanged_.reset();
    sessionChanged_.reset();
    transition_->stop();
    for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    page_ = nullptr;
    update();
}

void OnboardingWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The picture already holds background and children, so nothing else is painted.
    if (!frozen_.isNull()) {
        p.drawPixmap(0, 0, frozen_);
        return;
    }
    p.fillRect(rect(), Brand::color(Brand::background));
    QLinearGradient glow(0, 0, 0, height / 2.0);
    glow.setColorAt(0, Brand::color(Brand::glow, 0.75));
    glow.setColorAt(1, Brand::color(Brand::glow, 0));
    p.fillRect(QRectF(0, 0, width, height / 2.0), glow);
}

bool OnboardingWindow::eventFilter(QObject* watched, QEvent* e) {
    // The arrows page through the tour wherever the focus is, except in a text field: a focused
    // button would otherwise take them to move the focus.
    if (watched != window()->windowHandle() || e->type() != QEvent::KeyPress || !frozen_.isNull())
        return false;
    // The cast relies on the type check above.
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right)
        return false;
    if (qobject_cast<QLineEdit*>(focusWidget()))
        return false;
    // True takes the key away from the focused widget; if the model has no use for it, the key
    // goes on as usual.
    return model_.arrow(key->key() == Qt::Key_Right);
}

// Gets the keys that the focused child has left unhandled. Return stands for the primary button
// and Escape for going back; both count as handled even when the model cannot act on them.
void OnboardingWindow::keyPressEvent(QKeyEvent* e) {
    if (!frozen_.isNull())
        return;
    auto* focus = focusWidget();
    auto* edit = qobject_cast<QLineEdit*>(focus);
    // The code field does not count as text here, so Return in it triggers the primary action. For
    // the arrows below it does count, and they stay with the field.
    const bool inText = edit && edit->objectName() != QLatin1String("onboarding-code");
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A text field that takes Return (the own-pet forms, the address) has done its part.
        if (!inText && action_ && action_->enabled && !action_->busy)
            OnboardingFrame::perform(model_, action_->action);
        e->accept();
        return;
    case Qt::Key_Escape:
        if (model_.canGoBack())
            model_.back();
        e->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!edit && model_.arrow(e->key() == Qt::Key_Right)) {
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}

} // namespace px
