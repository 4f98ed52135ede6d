#pragma once
// Window helpers that act on our own widgets: controls found by their registered id
// (foundation/widgets/control_id.h), radio groups, top-level window search, key state, the
// screen's colour count and gradient fills. UI thread.
#include "foundation/win_types.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <initializer_list>

class QFont;
class QPaintDevice;
class QPainter;
class QRect;
class QWidget;

// Enable, disable, show or hide every listed control that exists in the dialog; the list ends at
// its first 0 (a list that starts with 0 changes nothing); ids without a control are skipped.
void EnableDlgItems(QWidget *dialog, const int *ids, bool enable);
void EnableDlgItems(QWidget *dialog, std::initializer_list<int> ids, bool enable);
void DisableDlgItems(QWidget *dialog, const int *ids);
void DisableDlgItems(QWidget *dialog, std::initializer_list<int> ids);
void ShowDlgItems(QWidget *dialog, const int *ids, bool show);
void ShowDlgItems(QWidget *dialog, std::initializer_list<int> ids, bool show);
void HideDlgItems(QWidget *dialog, const int *ids);
void HideDlgItems(QWidget *dialog, std::initializer_list<int> ids);

// The automatic radio buttons (QRadioButton with auto-exclusive on) of the group of the control
// with that id, in tab order. A group is what Qt makes exclusive: the button's QButtonGroup, or
// else the auto-exclusive radio buttons sharing its parent. Empty when the control is not an
// automatic radio button.
void GetRadioGroupButtons(QWidget *dialog, int id, QList<QWidget *> &buttons);
// The same for a button given by itself (radio buttons need no id to form a group).
void GetRadioGroupButtons(QWidget *dialog, QWidget *button, QList<QWidget *> &buttons);

// The edit part of a control (an editable combo box's line edit; generally its last child
// widget) held in the wrapper, which then sees that widget's events through an event filter of
// its owner's choice. No child: the wrapper is cleared, false. Already held: false. Else true.
bool SubclassChildWindow(QWidget *control, QPointer<QWidget> &wrapper);

// Top-level window search by title: mode 1 exact, 0 prefix (both case-sensitive), 2 contains
// (both sides upper-cased). An empty text in prefix mode matches the first window with a title.
enum { FIND_TITLE_PREFIX = 0, FIND_TITLE_EXACT = 1, FIND_TITLE_CONTAINS = 2 };
bool FindWindowByTitle(const QString &text, int mode, QWidget *&window);
bool FindWindowContaining(const QString &text, QWidget *&window);

// True while the key is held (the keyboard state as the window system reports it).
bool IsCtrlKeyDown();
bool IsShiftKeyDown();
bool IsAltKeyDown();

// 2 to the power of the primary screen's depth, taken at the first call and kept for the run;
// saturates instead of overflowing for depths of 64 bits or more.
uint64_t GetScreenColourCount();

// Fills the rectangle with a linear gradient: the first colour on its top (vertical) or left
// edge, the second on its bottom or right edge, each line one exact interpolated colour. False
// for an empty rectangle or a painter that is not active.
bool GradientFillRect(QPainter &painter, COLORREF first, COLORREF second, const QRect &rect, bool vertical);

// True when some of the widget's area is visible on a screen (visible, not minimised, not fully
// clipped by its parents, inside a screen's geometry).
bool IsWindowUncovered(QWidget *window);

// The largest point size from startSize down to minSize at which the text, broken only at its own
// line breaks, fits the rectangle's width; textHeight receives the height at that size.
int FitFontToRect(QWidget *window, const QString &text, const QRect &rect, int startSize, int &textHeight,
                  const QString &face, int weight, int minSize);

// A font of the face at tenthsOfPoint / 10 points, bold (weight 700) or normal, italic and
// underline as asked; the device, when given, fixes the resolution the size is meant for.
bool CreatePointFontEx(QFont &font, const QString &face, int tenthsOfPoint, bool bold, bool italic,
                       bool underline, QPaintDevice *device);
