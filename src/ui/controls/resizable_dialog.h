#pragma once
// CResizableDialog: the base of every dialog. Child controls are anchored to percentages of the
// client area plus pixel margins and follow it on resize; a size grip sits in the bottom-right
// corner; the tracking size is limited; the placement is saved to and restored from the settings
// store. UI thread only.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QSizeGrip;

// An anchor: x and y percentages (0-100) of the client width and height; (-1, -1) is no anchor.
struct ANCHOR {
  int x = -1;
  int y = -1;
  constexpr bool IsNone() const { return x == -1 && y == -1; }
  friend constexpr bool operator==(ANCHOR, ANCHOR) = default;
};
constexpr ANCHOR ANCHOR_TOP_LEFT{0, 0};
constexpr ANCHOR ANCHOR_TOP_CENTRE{50, 0};
constexpr ANCHOR ANCHOR_TOP_RIGHT{100, 0};
constexpr ANCHOR ANCHOR_MIDDLE_LEFT{0, 50};
constexpr ANCHOR ANCHOR_MIDDLE_CENTRE{50, 50};
constexpr ANCHOR ANCHOR_MIDDLE_RIGHT{100, 50};
constexpr ANCHOR ANCHOR_BOTTOM_LEFT{0, 100};
constexpr ANCHOR ANCHOR_BOTTOM_CENTRE{50, 100};
constexpr ANCHOR ANCHOR_BOTTOM_RIGHT{100, 100};
constexpr ANCHOR ANCHOR_NONE{-1, -1};

// The stored placement of a dialog: the normal rectangle with Windows' exclusive right and
// bottom edges, the show command and the flags, as "%d,%d,%d,%d,%d,%d".
struct DIALOG_PLACEMENT {
  int Left = 0, Top = 0, Right = 0, Bottom = 0, ShowCmd = 0, Flags = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  QString ToText() const;
  // False when the text does not hold six numbers in that format.
  static bool FromText(const QString &text, DIALOG_PLACEMENT &out);
};

// The arithmetic of the layout, free of widgets so that tests can check it to the pixel.
namespace RESIZABLE_LAYOUT {
// Margins of a control registered with the client size and its rectangle (exclusive right/bottom).
void ComputeMargins(QSize client, const QRect &control, ANCHOR tl, ANCHOR br, QSize &tlMargin, QSize &brMargin);
// The control's rectangle for a client size.
QRect ComputeRect(QSize client, ANCHOR tl, QSize tlMargin, ANCHOR br, QSize brMargin);
// Keeps a placement on a screen of the given size, each axis by itself: a rectangle whose left
// is at least screen width - 20 or whose right is at most 20 is centred on that axis.
void KeepOnScreen(DIALOG_PLACEMENT &p, QSize screen);
}  // namespace RESIZABLE_LAYOUT

class CResizableDialog : public QDialog {
  Q_OBJECT
 public:
  // One anchored control.
  struct LAYOUT_ENTRY {
    QPointer<QWidget> Window;
    bool AdjustForHorizontalScroll = false;
    bool NeedsRefresh = false;
    ANCHOR TopLeft;
    QSize TopLeftMargin;
    ANCHOR BottomRight;
    QSize BottomRightMargin;
  };

  explicit CResizableDialog(QWidget *parent = nullptr);
  ~CResizableDialog() override;

  void AddAnchor(QWidget *control, ANCHOR topLeft, ANCHOR bottomRight = ANCHOR_NONE);
  void AnchorControl(int controlId, ANCHOR topLeft, ANCHOR bottomRight = ANCHOR_NONE);
  void ShowSizeGrip(bool show);
  bool IsSizeGripShown() const { return m_ShowGrip; }
  void SetMinTrackSize(QSize size);
  void DisableMinTrackSize();
  void SetMaxTrackSize(QSize size);
  void DisableMaxTrackSize();
  void SetMaximizedRect(const QRect &rect);
  void DisableMaximizedRect();
  void EnableSaveRestore(const QString &section, const QString &entry, bool keepStoredPosition,
                         bool restoreShowState);
  void EnableSavePosition(const QString &section, const QString &entry, bool restoreShowState);
  // The section placement is saved under; empty when saving is not set up.
  QString PlacementSection() const { return m_Section; }
  QRect GripRect() const { return m_GripRect; }
  const QList<LAYOUT_ENTRY> &Layout() const { return m_Layout; }
  bool IsInitialised() const { return m_Initialised; }

  // Placement lives under "software\<framework key>\<profile>\<section>" (APP_SERVICES).
  static QString PlacementKeyPath(const QString &section);
  // The screen size placement is kept on; tests inject one.
  static void SetScreenSizeProvider(std::function<QSize()> provider);
  static QSize ScreenSize();

  // Runs the one-time initialisation (OnInitDialog) if it has not run; show() does it too.
  void EnsureInitialised();

 protected:
  // Runs once, before the dialog is first shown: derived dialogs load their fields and
  // register anchors here, calling the base first.
  virtual bool OnInitDialog();
  // Saves the placement when saving is enabled (the close of the window).
  void SavePlacement();
  bool RestorePlacement(bool restoreShowState);
  void RepositionControls();
  void PlaceSizeGrip();

  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void done(int result) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void ApplyTrackLimits();
  QString OwnerValueName() const;

  bool m_ShowGrip = true;
  bool m_UseMaxTrack = false;
  bool m_UseMinTrack = true;
  bool m_UseMaximizedRect = false;
  bool m_SaveRestore = false;
  bool m_KeepStoredPosition = false;
  bool m_RelativeToOwner = true;
  bool m_PositionOnly = false;
  bool m_Initialised = false;
  bool m_PlacementSaved = false;
  QString m_Section;
  QString m_Entry;
  QSize m_GripSize;
  QRect m_GripRect;
  QSize m_MinTrack;
  QSize m_MaxTrack;
  QRect m_MaximizedRect;
  QList<LAYOUT_ENTRY> m_Layout;
  QSizeGrip *m_Grip = nullptr;
};
