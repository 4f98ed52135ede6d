#pragma once
// SIZEABLE_TOOLBAR: a bar docked along one side of its frame whose free edge the user drags to
// make it thicker or thinner; a band shows where the edge will go while the button is held, Esc
// or losing the application's focus cancels. The frame (or a subclass such as the tool-tree bar)
// owns it and keeps its thickness; UI thread only.
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "foundation/win_types.h"

class QRubberBand;

// Bar style flags: the side the bar is docked to and the borders it draws.
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_GRIPPER = 0x00400000;

class SIZEABLE_TOOLBAR_STRIP;

class SIZEABLE_TOOLBAR : public QWidget {
 public:
  enum FREE_EDGE { EDGE_LEFT, EDGE_TOP, EDGE_RIGHT, EDGE_BOTTOM };
  // Width of the strip along the free edge where a drag starts. The strip is drawn as a raised
  // edge above whatever fills the bar, and the bar keeps its contents off it.
  static constexpr int DRAG_STRIP = 3;

  // The bar is created with its style (the borders and the gripper are dropped, as a plain bar
  // draws neither) and a thickness of 100 pixels.
  explicit SIZEABLE_TOOLBAR(QWidget *parent = nullptr, DWORD barStyle = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT);
  ~SIZEABLE_TOOLBAR() override;

  DWORD GetBarStyle() const { return m_BarStyle; }
  void SetBarStyle(DWORD style);
  bool IsHorizontal() const;
  FREE_EDGE GetFreeEdge() const;

  // The bar's width (vertical bar) or height (horizontal bar); setting it lays the bar out again.
  int GetThickness() const { return m_Thickness; }
  void SetThickness(int thickness);

  // (32767, thickness) horizontally, (thickness, 32767) otherwise: the whole length of its side.
  QSize CalcFixedLayout(bool stretch, bool horizontal) const;
  QSize sizeHint() const override;

  bool IsTracking() const { return m_Tracking; }
  // The band last shown, in screen coordinates; empty when none is shown. Its outer edge is where
  // the free edge goes when the button is released.
  QRect GetTrackerBand() const { return m_TrackerBand; }
  QRect GetDragStrip() const { return m_DragStrip; }
  // The thickness a release would give now (meaningful while tracking).
  int GetTrackedThickness() const { return m_TrackedThickness; }
  // The smallest thickness a drag gives: 10 pixels of band from the docked side and the bar's
  // frame allowance (6, and 2 more for a bar docked at the left).
  int GetMinimumThickness() const;
  // The widget that draws the strip and takes the mouse over it.
  QWidget *GetStripWidget() const;
  Qt::CursorShape GetResizeCursor() const { return m_ResizeCursor; }

  // Ends a drag without a change (another window took the mouse, the application lost focus).
  void OnCancelMode();
  void EndTracking();

  // The mouse on the bar or its strip, in the bar's coordinates: a press in the strip starts a
  // drag, moves track it, the release applies it. True when the event was the drag's.
  bool OnLButtonDown(const QPoint &p);
  bool OnMouseMove(const QPoint &p);
  bool OnLButtonUp(const QPoint &p);

 protected:
  bool event(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  // Watches the application while a drag is on: Esc to whatever widget has the focus cancels it.
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  int TrackedCoordinate(const QPoint &p) const { return IsHorizontal() ? p.y() : p.x(); }
  // The thickness the free edge would give at a mouse coordinate, keeping the offset of the
  // press inside the strip (so a press and release without a move gives the same thickness).
  int ThicknessAt(int coordinate) const;
  void MoveTracker(int coordinate);
  void ShowBand(const QRect &screenRect);
  void ApplyThickness();
  void UpdateDragStrip();

  Qt::CursorShape m_ResizeCursor = Qt::SizeHorCursor;
  DWORD m_BarStyle = 0;
  QRect m_DragStrip;
  bool m_Tracking = false;
  QRect m_TrackerBand;
  // The band's position from the docked side while tracking: the new thickness less the strip.
  int m_TrackedPosition = 0;
  int m_TrackedThickness = 0;
  // Where in the strip the press was, from the free edge inwards.
  int m_PressOffset = 0;
  int m_Thickness = 100;
  QPointer<QRubberBand> m_Band;
  SIZEABLE_TOOLBAR_STRIP *m_Strip = nullptr;
};
