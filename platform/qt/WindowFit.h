#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace px::WindowFit {

// The largest client size, at most `wanted`, whose window with the window manager's `frame` fits
// into the work area `work`.
QSize fitted(QSize wanted, QRect work, QMargins frame);
// Where a window of client `size` goes: centred on the work area, and moved in so that its frame
// (the title bar above all) lies inside it as far as it can.
QRect placed(QSize size, QRect work, QMargins frame);

// Shows the top-level `window` on the primary screen, its client area at most `wanted` and never
// taller or wider than the work area leaves, centred, with its title bar inside the work area. The
// frame the window manager draws is not known before the window is shown: a usual one is assumed
// at first, and once the window manager has framed the window it is moved and shrunk again where
// its real frame does not fit. A window of a fixed size is fixed at its new size. With `mayShrink`
// false the window keeps its size (one whose content cannot scroll) and is only placed: where it
// is taller than the work area, its title bar stays inside and its bottom goes below.
void showWithin(QWidget* window, QSize wanted, bool mayShrink = true);

} // namespace px::WindowFit
