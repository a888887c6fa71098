#pragma once
#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include "kit/core/Signal.h"

#include <functional>
#include <memory>

#include <string>
#include <string_view>

namespace px {

// The settings window's texts and small pieces, made the same way everywhere: every text is plain
// text (pet names come from outside), captions are small and grey.
namespace SettingsLook {

QString q(std::string_view text);
QLabel* label(const QString& text);
// One line that gives way to its neighbours: cut with "…" when there is not room for all of it.
QLabel* elided(const QString& text);
// Removes every row of a layout, the widgets of nested rows too (a layout does not own its widgets).
void clearLayout(QLayout* layout);
// Caption size, the secondary colour, wrapped.
QLabel* caption(const QString& text, bool wrap = false);
// Callout size, the secondary colour, wrapped.
QLabel* callout(const QString& text);
QColor secondary();
// A heading: the title sizes (2 or 3) or the headline, bold where the design says so.
QLabel* heading(const QString& text, double factor, bool bold);
// An error line: callout size, red, wrapped.
QLabel* errorLine(const QString& text);
// A text link in the callout size: a flat button that looks like a link.
QPushButton* link(const QString& text);
// A wrapped paragraph in the secondary colour.
QLabel* note(const QString& text);
// A thin horizontal line between sections.
QWidget* divider();
QFont monospace(double points);
// A titled box whose content is a column with the given spacing and padding.
QGroupBox* group(const QString& title, int spacing, int padding);
// The icon of a design symbol, drawn in the secondary colour.
QIcon symbol(std::string_view name, int size = 16);

// Fills `tab` with a vertical scroll area (its bar always shown or as needed, never a horizontal
// one) and returns the column inside it.
QVBoxLayout* scrolledColumn(QWidget* tab, int spacing, int padding, bool barAlwaysShown);

// Runs `refresh` once on the next turn of the event loop after any number of emits of `signal`
// (an edit writes the settings at every keystroke or slider step), while `owner` lives.
Connection coalesced(QObject* owner, Signal<>& signal, std::function<void()> refresh);

} // namespace SettingsLook

} // namespace px
