/*
 * Acts on live widgets: listed ids are resolved through FindControl and handed to a small action,
 * radio groups are collected by walking the focus chain, and windows are looked up among the
 * application's own top-level widgets. The painting, visibility and font helpers work from their
 * parameters and Qt's screen and font data. The one state kept between calls is the cached colour
 * count.
 */
#include "foundation/widgets/window_tools.h"

#include "foundation/colours.h"
#include "foundation/widgets/control_id.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QRadioButton>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <atomic>

namespace {

// The array carries no length, so it must end in 0 or the loop runs past it.
template <typename F>
void ForEachListed(QWidget *dialog, const int *ids, F f) {
  if (dialog == nullptr || ids == nullptr) return;
  for (; *ids != 0; ++ids) {
    if (QWidget *control = FindControl(dialog, *ids)) f(control);
  }
}

// The list knows its length, but a 0 still ends it early to match the array form: {5, 0, 7}
// touches only 5.
template <typename F>
void ForEachListed(QWidget *dialog, std::initializer_list<int> ids, F f) {
  if (dialog == nullptr) return;
  for (int id : ids) {
    if (id == 0) return;
    if (QWidget *control = FindControl(dialog, id)) f(control);
  }
}

bool IsAutoRadio(const QWidget *w) {
  const auto *radio = qobject_cast<const QRadioButton *>(w);
  return radio != nullptr && radio->autoExclusive();
}

// A QButtonGroup takes precedence: a grouped button never matches an ungrouped one, even under the
// same parent. Parents are compared only when neither button has a group.
bool SameRadioGroup(const QAbstractButton *a, const QAbstractButton *b) {
  if (a->group() != nullptr || b->group() != nullptr) return a->group() == b->group();
  return a->parentWidget() == b->parentWidget();
}

// Asks for the state at this moment; keyboardModifiers would give the state as of the last event
// received.
Qt::KeyboardModifiers KeyState() { return QGuiApplication::queryKeyboardModifiers(); }

QColor ToQColor(COLORREF c) { return QColor(int(RgbRed(c)), int(RgbGreen(c)), int(RgbBlue(c))); }

// Multiplying before dividing keeps the fraction: from 0 to 255, step 1 of 3 gives 85, while step
// / last alone would be 0. Both ends come out exact, and a single line (last 0) takes the first
// colour.
int Interpolate(int from, int to, int step, int last) {
  return last == 0 ? from : from + (to - from) * step / last;
}

}  // namespace

void EnableDlgItems(QWidget *dialog, const int *ids, bool enable) {
  ForEachListed(dialog, ids, [enable](QWidget *c) { c->setEnabled(enable); });
}
void EnableDlgItems(QWidget *dialog, std::initializer_list<int> ids, bool enable) {
  ForEachListed(dialog, ids, [enable](QWidget *c) { c->setEnabled(enable); });
}
void DisableDlgItems(QWidget *dialog, const int *ids) { EnableDlgItems(dialog, ids, false); }
void DisableDlgItems(QWidget *dialog, std::initializer_list<int> ids) { EnableDlgItems(dialog, ids, false); }
void ShowDlgItems(QWidget *dialog, const int *ids, bool show) {
  ForEachListed(dialog, ids, [show](QWidget *c) { c->setVisible(show); });
}
void ShowDlgItems(QWidget *dialog, std::initializer_list<int> ids, bool show) {
  ForEachListed(dialog, ids, [show](QWidget *c) { c->setVisible(show); });
}
void HideDlgItems(QWidget *dialog, const int *ids) { ShowDlgItems(dialog, ids, false); }
void HideDlgItems(QWidget *dialog, std::initializer_list<int> ids) { ShowDlgItems(dialog, ids, false); }

void GetRadioGroupButtons(QWidget *dialog, int id, QList<QWidget *> &buttons) {
  GetRadioGroupButtons(dialog, FindControl(dialog, id), buttons);
}

void GetRadioGroupButtons(QWidget *dialog, QWidget *start, QList<QWidget *> &buttons) {
  // Cleared before the checks, so a failed call leaves no buttons from an earlier one.
  buttons.clear();
  if (dialog == nullptr || !IsAutoRadio(start)) return;
  const auto *given = static_cast<const QAbstractButton *>(start);
  // The focus chain is the dialog's tab order; walk it once round from the dialog itself.
  QWidget *w = dialog;
  do {
    // The chain runs through the whole window, so isAncestorOf drops widgets outside the dialog
    // when it is itself nested. The given button is added at its own place in the tab order, not
    // first. IsAutoRadio must come before the cast, which relies on it.
    if (w != dialog && IsAutoRadio(w) && dialog->isAncestorOf(w) &&
        SameRadioGroup(given, static_cast<QAbstractButton *>(w))) {
      buttons.append(w);
    }
    w = w->nextInFocusChain();
  } while (w != nullptr && w != dialog);
}

bool SubclassChildWindow(QWidget *control, QPointer<QWidget> &wrapper) {
  QWidget *child = nullptr;
  if (control != nullptr) {
    for (QObject *o : control->children()) {
      // Each match overwrites the one before, so the last child that is not a window wins.
      if (auto *w = qobject_cast<QWidget *>(o); w != nullptr && !w->isWindow()) child = w;
    }
  }
  if (child == nullptr) {
    wrapper.clear();
    return false;
  }
  // True is returned only for a newly held child, so a caller that hooks it on true does not hook
  // it twice. QPointer turns null when the child is destroyed, so a replacement is reported as
  // new.
  if (wrapper == child) return false;
  wrapper = child;
  return true;
}

bool FindWindowByTitle(const QString &text, int mode, QWidget *&window) {
  window = nullptr;
  const QString wanted = mode == FIND_TITLE_CONTAINS ? text.toUpper() : text;
  // Hidden windows are in this list too, and the first match ends the search.
  for (QWidget *w : QApplication::topLevelWidgets()) {
    const QString title = w->windowTitle();
    if (title.isEmpty()) continue;
    bool match;
    switch (mode) {
      case FIND_TITLE_EXACT: match = title == wanted; break;
      case FIND_TITLE_CONTAINS: match = title.toUpper().contains(wanted); break;
      // Any mode other than exact or contains works as a prefix search.
      default: match = title.startsWith(wanted); break;
    }
    if (match) {
      window = w;
      return true;
    }
  }
  return false;
}

bool FindWindowContaining(const QString &text, QWidget *&window) {
  return FindWindowByTitle(text, FIND_TITLE_CONTAINS, window);
}

bool IsCtrlKeyDown() { return KeyState().testFlag(Qt::ControlModifier); }
bool IsShiftKeyDown() { return KeyState().testFlag(Qt::ShiftModifier); }
bool IsAltKeyDown() { return KeyState().testFlag(Qt::AltModifier); }

uint64_t GetScreenColourCount() {
  // 0 means not computed yet. Threads that race here at worst repeat the same computation.
  static std::atomic<uint64_t> cached{0};
  uint64_t count = cached.load();
  if (count == 0) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    count = ColourCountForDepth(screen != nullptr ? screen->depth() : 0);
    cached.store(count);
  }
  return count;
}

bool GradientFillRect(QPainter &painter, COLORREF first, COLORREF second, const QRect &rect, bool vertical) {
  if (!painter.isActive() || rect.isEmpty()) return false;
  const QColor a = ToQColor(first);
  const QColor b = ToQColor(second);
  // The index of the last line, not the line count, so that line gets exactly the second colour: 5
  // lines use steps 0 to 4.
  const int last = (vertical ? rect.height() : rect.width()) - 1;
  painter.save();
  painter.setPen(Qt::NoPen);
  for (int i = 0; i <= last; ++i) {
    const QColor c(Interpolate(a.red(), b.red(), i, last), Interpolate(a.green(), b.green(), i, last),
                   Interpolate(a.blue(), b.blue(), i, last));
    if (vertical) {
      painter.fillRect(QRect(rect.left(), rect.top() + i, rect.width(), 1), c);
    } else {
      painter.fillRect(QRect(rect.left() + i, rect.top(), 1, rect.height()), c);
    }
  }
  painter.restore();
  return true;
}

bool IsWindowUncovered(QWidget *window) {
  // The minimised state is asked of the enclosing window, as a child widget does not carry it.
  if (window == nullptr || !window->isVisible() || window->window()->isMinimized()) return false;
  if (window->visibleRegion().isEmpty()) return false;
  // Screen geometries are in global coordinates, so the widget's area is mapped to them first.
  const QRect global(window->mapToGlobal(QPoint(0, 0)), window->size());
  for (const QScreen *screen : QGuiApplication::screens()) {
    if (screen->geometry().intersects(global)) return true;
  }
  return false;
}

// Tries one size after another, shrinking by a point while the text is too wide. At minSize it
// stops even if the text still does not fit, so the caller cannot take the result as proof of a
// fit. Only the width is tested; the height is just reported.
int FitFontToRect(QWidget *window, const QString &text, const QRect &rect, int startSize, int &textHeight,
                  const QString &face, int weight, int minSize) {
  int size = startSize;
  for (;;) {
    QFont font(face);
    // Qt rejects point sizes of 0 or less, hence the floor of 1. A weight of 0 stands for normal,
    // 400.
    font.setPointSize(qMax(1, size));
    font.setWeight(QFont::Weight(qBound(1, weight == 0 ? 400 : weight, 1000)));
    const QFontMetrics metrics = window != nullptr ? QFontMetrics(font, window) : QFontMetrics(font);
    // The oversized rectangle keeps its own bounds from influencing the measurement.
    const QRect measured =
        metrics.boundingRect(QRect(rect.left(), rect.top(), 999999, 999999), Qt::AlignLeft | Qt::AlignTop, text);
    textHeight = measured.height();
    if (measured.width() > rect.width() && size > minSize) {
      --size;
      continue;
    }
    return size;
  }
}

bool CreatePointFontEx(QFont &font, const QString &face, int tenthsOfPoint, bool bold, bool italic,
                       bool underline, QPaintDevice *device) {
  // Qt resolves point sizes against the device it paints on, so the device needs no use here.
  Q_UNUSED(device);
  // On failure the caller's font is left as it was.
  if (tenthsOfPoint <= 0) return false;
  font = QFont(face);
  // The floating-point setter keeps tenths: 105 gives 10.5 points.
  font.setPointSizeF(tenthsOfPoint / 10.0);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setItalic(italic);
  font.setUnderline(underline);
  return true;
}
