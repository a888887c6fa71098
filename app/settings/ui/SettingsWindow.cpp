/*
 * Builds a fixed-size window around six tabs and brings it to the front on request. The
 * constructor makes the pages in their order and hands each the models it needs; the account and
 * vets pages come from functions in Models, called once here. The tabs sit in a scroll area, for
 * screens that cannot hold the full height. open() may be called any number of times, and places
 * the window at the first.
 */
#include "app/settings/ui/SettingsWindow.h"

#include "app/settings/ui/AboutTab.h"
#include "app/settings/ui/CatsTab.h"
#include "app/settings/ui/GeneralTab.h"
#include "app/settings/ui/SettingsLook.h"
#include "app/settings/ui/SpritesTab.h"
#include "platform/qt/WheelGuard.h"
#include "platform/qt/WindowFit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace px {

namespace {

// Stands in for the account or vets tab when its function is empty, so the number and order of the
// tabs stay the same.
QWidget* notYet() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* text = SettingsLook::label("Dieser Bereich ist in dieser Version noch nicht verfügbar.");
    text->setAlignment(Qt::AlignCenter);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, SettingsLook::secondary());
    text->setPalette(pal);
    column->addWidget(text);
    return page;
}

} // namespace

SettingsWindow::SettingsWindow(Models m, QWidget* parent) : QWidget(parent, Qt::Window) {
    WheelGuard::install();
    setWindowTitle("Purrmanorix");
    setObjectName("settings");
    setFixedSize(width, height);
    // The window's whole content scrolls where a small screen makes the window smaller than it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("settingsScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    // The content stretches with the viewport but not below its minimum height: in a window 500
    // high it stays 580, and the vertical bar appears.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    // Only as high: in the width the content takes what the vertical scroll bar leaves.
    content->setMinimumHeight(height);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    tabs_ = new QTabWidget;
    tabs_->setObjectName("tabs");
    tabs_->setDocumentMode(false);
    cats_ = new CatsTab(m.cats);
    general_ = new GeneralTab(m.general);
    tabs_->addTab(cats_, SettingsLook::symbol("pawprint.fill"), "Katzen");
    tabs_->addTab(general_, SettingsLook::symbol("gearshape"), "Allgemein");
    // This page takes the settings besides its own model, because it redraws its pet rows when
    // they change.
    tabs_->addTab(new SpritesTab(m.sprites, m.spritesRoot, m.settings),
                  SettingsLook::symbol("photo.on.rectangle"), "Sprites");
    // An empty std::function tests as false; calling it would throw.
    tabs_->addTab(m.accountTab ? m.accountTab() : notYet(), SettingsLook::symbol("person.crop.circle"),
                  "Konto");
    tabs_->addTab(m.vetsTab ? m.vetsTab() : notYet(), SettingsLook::symbol("cross.case"), "Tierärzte");
    tabs_->addTab(new AboutTab, SettingsLook::symbol("heart.fill"), "Über");
    tabs_->setCurrentIndex(0);
    column->addWidget(tabs_);
}

void SettingsWindow::open() {
    // Later calls leave size and position alone, so a window the user has moved is not centred
    // again.
    if (!placed_) {
        placed_ = true;
        WindowFit::showWithin(this, QSize(width, height));
    }
    show();
    // For a window that is already visible show() does nothing; these two calls lift it above the
    // others and ask for the keyboard focus.
    raise();
    activateWindow();
}

} // namespace px
