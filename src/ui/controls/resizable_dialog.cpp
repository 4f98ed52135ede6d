/*
 * Keeps child controls anchored to percentages of a dialog's size and keeps the dialog's placement
 * in the registry between runs. AddAnchor turns a control's current geometry into fixed margins,
 * and a resize puts those margins and the new size through ComputeRect to place the control again.
 * Enabling the saving restores a stored placement at once; done and closeEvent write it back.
 * Anchors belong before that call, because the restore can change the size the margins are
 * measured against.
 */
#include "ui/controls/resizable_dialog.h"

#include "foundation/cruntime.h"
#include "foundation/wformat.h"
#include "foundation/app_services.h"
#include "foundation/regkey.h"
#include "foundation/widgets/control_id.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>

namespace {
// Shared by all dialogs; while it is empty, ScreenSize asks Qt for the primary screen.
std::function<QSize()> ScreenProvider;

bool ReadPlacementValue(const QString &path, const QString &name, QString &text) {
  return REGKEY(HKEY_CURRENT_USER, path).ReadString(name, text);
}

void WritePlacementValue(const QString &path, const QString &name, const QString &text) {
  // A failure to save the placement is not worth a message: the dialog closes normally.
  REGKEY(HKEY_CURRENT_USER, path).WriteString(name, text);
}
}  // namespace

// ---- placement text ----

QString DIALOG_PLACEMENT::ToText() const {
  return WFormat("%d,%d,%d,%d,%d,%d", Left, Top, Right, Bottom, ShowCmd, Flags);
}

// Writes to out only after the sixth number has been read, so a failed call leaves the caller's
// placement untouched. Text after the sixth number is ignored.
bool DIALOG_PLACEMENT::FromText(const QString &text, DIALOG_PLACEMENT &out) {
  // swscanf("%d,%d,%d,%d,%d,%d") == 6: blanks may precede each number, commas must follow.
  int values[6];
  qsizetype pos = 0;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) {
      // The comma must directly follow the previous digits: "10, 20" is accepted, "10 ,20" is not.
      if (pos >= text.size() || text[pos] != QLatin1Char(',')) return false;
      ++pos;
    }
    const QStringView rest = QStringView(text).mid(pos);
    qsizetype k = 0;
    while (k < rest.size() && CRT::IsSpace(rest[k])) ++k;
    qsizetype start = k;
    if (k < rest.size() && (rest[k] == QLatin1Char('-') || rest[k] == QLatin1Char('+'))) ++k;
    const qsizetype digitsFrom = k;
    while (k < rest.size() && rest[k].isDigit() && rest[k].unicode() < 128) ++k;
    if (k == digitsFrom) return false;
    int32_t v = 0;
    if (!CRT::ReadInt32(rest.mid(start, k - start), v)) return false;
    values[i] = v;
    // k also counts the blanks and the sign, so pos lands just past the last digit, where the next
    // comma is expected.
    pos += k;
  }
  out = DIALOG_PLACEMENT{values[0], values[1], values[2], values[3], values[4], values[5]};
  return true;
}

// ---- layout arithmetic ----

namespace RESIZABLE_LAYOUT {

// Stores each edge as its pixel distance from its anchor point. With a client width of 200, a
// control at left 150 and 40 wide, anchored at x = 100, gets margins of -50 and -10.
void ComputeMargins(QSize client, const QRect &c, ANCHOR tl, ANCHOR br, QSize &tlMargin, QSize &brMargin) {
  if (br.IsNone()) br = tl;
  const int w = client.width(), h = client.height();
  // Integer division truncating toward zero, as the layout has always computed it.
  tlMargin = QSize(c.left() - w * tl.x / 100, c.top() - h * tl.y / 100);
  // The right edge is left + width because QRect::right() is one pixel less; ComputeRect subtracts
  // the edges to get the size back.
  brMargin = QSize(c.left() + c.width() - w * br.x / 100, c.top() + c.height() - h * br.y / 100);
}

// Reverses ComputeMargins for another client size. Margins of -50 and -10 at x = 100 give edges
// 250 and 290 in a client 300 wide: the control has moved but is still 40 wide. Different anchors
// for the two corners make it stretch instead.
QRect ComputeRect(QSize client, ANCHOR tl, QSize tlMargin, ANCHOR br, QSize brMargin) {
  const int w = client.width(), h = client.height();
  const int left = w * tl.x / 100 + tlMargin.width();
  const int top = h * tl.y / 100 + tlMargin.height();
  const int right = w * br.x / 100 + brMargin.width();
  const int bottom = h * br.y / 100 + brMargin.height();
  return QRect(left, top, right - left, bottom - top);
}

// On a screen 1024 wide, a placement from 1010 to 1310 starts beyond 1004, so it is centred at 362
// to 662. The size is never changed, so a placement wider than the screen gets a negative Left
// when centred.
void KeepOnScreen(DIALOG_PLACEMENT &p, QSize screen) {
  if (p.Left >= screen.width() - 20 || p.Right <= 20) {
    const int width = p.Width();
    p.Left = (screen.width() - width) / 2;
    p.Right = p.Left + width;
  }
  if (p.Top >= screen.height() - 20 || p.Bottom <= 20) {
    const int height = p.Height();
    p.Top = (screen.height() - height) / 2;
    p.Bottom = p.Top + height;
  }
}

}  // namespace RESIZABLE_LAYOUT

// ---- the dialog ----

CResizableDialog::CResizableDialog(QWidget *parent) : QDialog(parent) {
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  m_GripSize = QSize(extent, extent);
  // The dialog is the grip's parent, so Qt deletes the grip with it.
  m_Grip = new QSizeGrip(this);
  m_Grip->resize(m_GripSize);
}

CResizableDialog::~CResizableDialog() = default;

QString CResizableDialog::PlacementKeyPath(const QString &section) {
  return WFormat("software\\%s\\%s\\%s", APP_SERVICES::FrameworkRegistryKey(),
                 APP_SERVICES::FrameworkProfileName(), section);
}

void CResizableDialog::SetScreenSizeProvider(std::function<QSize()> provider) {
  ScreenProvider = std::move(provider);
}

QSize CResizableDialog::ScreenSize() {
  if (ScreenProvider) return ScreenProvider();
  if (const QScreen *s = QGuiApplication::primaryScreen()) return s->size();
  return QSize(1024, 768);
}

// Ignores a null control, a missing top-left anchor and anything but a direct child, since the
// geometry used here is relative to the parent. The control must already sit where it belongs for
// the dialog's present size.
void CResizableDialog::AddAnchor(QWidget *control, ANCHOR topLeft, ANCHOR bottomRight) {
  if (!control || control->parentWidget() != this || topLeft.IsNone()) return;
  if (bottomRight.IsNone()) bottomRight = topLeft;
  LAYOUT_ENTRY e;
  e.Window = control;
  e.TopLeft = topLeft;
  e.BottomRight = bottomRight;
  // A list keeps its horizontal scroll position sensible only when moved at once.
  e.AdjustForHorizontalScroll = qobject_cast<QListView *>(control) != nullptr;
  // Text labels repaint at once so that centred and right-aligned text never smears.
  e.NeedsRefresh = qobject_cast<QLabel *>(control) != nullptr;
  RESIZABLE_LAYOUT::ComputeMargins(size(), control->geometry(), topLeft, bottomRight, e.TopLeftMargin,
                                   e.BottomRightMargin);
  m_Layout.append(e);
}

void CResizableDialog::AnchorControl(int controlId, ANCHOR topLeft, ANCHOR bottomRight) {
  AddAnchor(FindControl(this, controlId), topLeft, bottomRight);
}

void CResizableDialog::ShowSizeGrip(bool show) {
  if (m_ShowGrip == show) return;
  m_ShowGrip = show;
  m_Grip->setVisible(show && !isMaximized());
  update(m_GripRect);
}

// OnInitDialog replaces m_MinTrack with the dialog's size at that moment, so a different minimum
// has to be set after the base OnInitDialog has run.
void CResizableDialog::SetMinTrackSize(QSize size) {
  m_UseMinTrack = true;
  m_MinTrack = size;
  ApplyTrackLimits();
}

void CResizableDialog::DisableMinTrackSize() {
  m_UseMinTrack = false;
  ApplyTrackLimits();
}

void CResizableDialog::SetMaxTrackSize(QSize size) {
  m_UseMaxTrack = true;
  m_MaxTrack = size;
  ApplyTrackLimits();
}

void CResizableDialog::DisableMaxTrackSize() {
  m_UseMaxTrack = false;
  ApplyTrackLimits();
}

void CResizableDialog::SetMaximizedRect(const QRect &rect) {
  m_UseMaximizedRect = true;
  m_MaximizedRect = rect;
}

void CResizableDialog::DisableMaximizedRect() { m_UseMaximizedRect = false; }

void CResizableDialog::ApplyTrackLimits() {
  // The limits take effect only once the dialog is initialised, as the tracking answer did.
  if (!m_Initialised) return;
  // A zero minimum and QWIDGETSIZE_MAX are Qt's values for no limit, so switching a limit off also
  // clears the one set earlier.
  setMinimumSize(m_UseMinTrack ? m_MinTrack : QSize(0, 0));
  setMaximumSize(m_UseMaxTrack ? m_MaxTrack : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// The fields are set before RestorePlacement, which reads them. With keepStoredPosition, later
// saves update the stored size but leave the stored corner alone.
void CResizableDialog::EnableSaveRestore(const QString &section, const QString &entry, bool keepStoredPosition,
                                         bool restoreShowState) {
  m_Section = section;
  m_Entry = entry;
  m_SaveRestore = true;
  m_KeepStoredPosition = keepStoredPosition;
  m_PositionOnly = false;
  RestorePlacement(restoreShowState);
}

// Saves the full rectangle too, but a restore only moves the dialog and leaves its size and window
// state as they are.
void CResizableDialog::EnableSavePosition(const QString &section, const QString &entry, bool restoreShowState) {
  m_Section = section;
  m_Entry = entry;
  m_SaveRestore = true;
  m_KeepStoredPosition = false;
  m_PositionOnly = true;
  RestorePlacement(restoreShowState);
}

void CResizableDialog::EnsureInitialised() {
  if (!m_Initialised) OnInitDialog();
}

// m_Initialised must be set before ApplyTrackLimits, which does nothing until then. An override
// that skips the base leaves the flag false, and EnsureInitialised would run it again at the next
// show.
bool CResizableDialog::OnInitDialog() {
  PlaceSizeGrip();
  m_MinTrack = size();
  m_Initialised = true;
  ApplyTrackLimits();
  return true;
}

void CResizableDialog::showEvent(QShowEvent *event) {
  EnsureInitialised();
  // Allows one save per showing, so a dialog that is closed and shown again stores its placement
  // again.
  m_PlacementSaved = false;
  QDialog::showEvent(event);
}

void CResizableDialog::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  RepositionControls();
}

void CResizableDialog::RepositionControls() {
  const QSize client = size();
  for (const LAYOUT_ENTRY &e : m_Layout) {
    QWidget *w = e.Window;
    // The QPointer becomes null when a control is destroyed, so its entry may stay in the list.
    if (!w) continue;
    const QRect r = RESIZABLE_LAYOUT::ComputeRect(client, e.TopLeft, e.TopLeftMargin, e.BottomRight,
                                                  e.BottomRightMargin);
    if (r == w->geometry()) continue;
    w->setGeometry(r);
    if (e.NeedsRefresh) w->update();
  }
  // Invalidates the grip's old area before PlaceSizeGrip moves m_GripRect to the new corner.
  update(m_GripRect);
  PlaceSizeGrip();
}

void CResizableDialog::PlaceSizeGrip() {
  m_GripRect = QRect(width() - m_GripSize.width(), height() - m_GripSize.height(), m_GripSize.width(),
                     m_GripSize.height());
  m_Grip->setGeometry(m_GripRect);
  m_Grip->setVisible(m_ShowGrip && !isMaximized());
  // Keeps the grip above anchored controls that reach into the corner.
  m_Grip->raise();
}

// Names a second value beside m_Entry, so the offset is kept separately for different owners.
// Without an owner the name is empty; both callers test parentWidget() first.
QString CResizableDialog::OwnerValueName() const {
  const QWidget *owner = parentWidget();
  if (!owner) return {};
  // The owner's class name, unless it is a plain dialog: then its caption tells them apart.
  QString name = QString::fromLatin1(owner->metaObject()->className());
  if (CRT::EqualsNoCase(name, u"QDialog") || CRT::EqualsNoCase(name, u"cdialog")) name = owner->windowTitle();
  return m_Entry + QStringLiteral(":2:") + name;
}

// Closing the window can reach this twice, because QDialog's close handling ends in done().
// m_PlacementSaved turns the second call into a no-op.
void CResizableDialog::SavePlacement() {
  if (!m_SaveRestore || m_PlacementSaved) return;
  m_PlacementSaved = true;
  // The position is the window's (frame) position, the size that of its client area, so that a
  // restore puts back exactly what was saved whatever the window manager's frame.
  const QRect g = isMaximized() || isMinimized() ? normalGeometry() : QRect(pos(), size());
  // While maximised or minimised, g is the normal rectangle, and the state goes into ShowCmd: 3
  // maximised, 2 minimised, 1 otherwise.
  DIALOG_PLACEMENT p{g.left(), g.top(), g.left() + g.width(), g.top() + g.height(),
                     isMaximized() ? 3 : (isMinimized() ? 2 : 1), 0};
  const QString path = PlacementKeyPath(m_Section);
  QString stored;
  DIALOG_PLACEMENT old;
  // Only a readable stored placement can be kept; otherwise the current one is written. With
  // 100,100,500,400 stored and a dialog now 600 by 350, the new rectangle is 100,100,700,450. The
  // owner offset is left alone here.
  if (m_KeepStoredPosition && ReadPlacementValue(path, m_Entry, stored) && !stored.isEmpty() &&
      DIALOG_PLACEMENT::FromText(stored, old)) {
    DIALOG_PLACEMENT kept{old.Left, old.Top, old.Left + p.Width(), old.Top + p.Height(), old.ShowCmd, old.Flags};
    WritePlacementValue(path, m_Entry, kept.ToText());
    return;
  }
  WritePlacementValue(path, m_Entry, p.ToText());
  if (m_RelativeToOwner && parentWidget()) {
    const QRect owner = parentWidget()->window()->geometry();
    WritePlacementValue(path, OwnerValueName(), WFormat("%d %d", p.Left - owner.x(), p.Top - owner.y()));
  }
}

// Returns false and leaves the dialog as it is when nothing usable is stored. A stored owner
// offset takes precedence over the absolute position, but the size still comes from the main
// value.
bool CResizableDialog::RestorePlacement(bool restoreShowState) {
  const QString path = PlacementKeyPath(m_Section);
  QString text;
  DIALOG_PLACEMENT p;
  if (!ReadPlacementValue(path, m_Entry, text) || text.isEmpty() || !DIALOG_PLACEMENT::FromText(text, p))
    return false;
  if (m_RelativeToOwner && parentWidget()) {
    QString offset;
    if (ReadPlacementValue(path, OwnerValueName(), offset) && !offset.isEmpty()) {
      const QStringList parts = offset.simplified().split(QLatin1Char(' '));
      int32_t dx = 0, dy = 0;
      // Both numbers must be readable, or the absolute position stays in force.
      if (parts.size() >= 2 && CRT::ReadInt32(parts[0], dx) && CRT::ReadInt32(parts[1], dy)) {
        const QPoint owner = parentWidget()->window()->pos();
        // The size is read before Left and Top change, because Width() and Height() are computed
        // from the edges.
        const int w = p.Width(), h = p.Height();
        p.Left = owner.x() + dx;
        p.Top = owner.y() + dy;
        p.Right = p.Left + w;
        p.Bottom = p.Top + h;
      }
    }
  }
  // Runs after the owner offset is applied, so an owner near or beyond the screen edge cannot take
  // the dialog with it.
  RESIZABLE_LAYOUT::KeepOnScreen(p, ScreenSize());
  if (!restoreShowState) p.ShowCmd = 0;
  if (m_PositionOnly) {
    move(p.Left, p.Top);
  } else {
    // Qt holds this size within the track limits already in force.
    resize(p.Width(), p.Height());
    move(p.Left, p.Top);
    // Only the maximised state is restored; a dialog saved while minimised opens normally.
    if (p.ShowCmd == 3) setWindowState(windowState() | Qt::WindowMaximized);
  }
  return true;
}

// Saves before the base call, which hides the dialog.
void CResizableDialog::done(int result) {
  SavePlacement();
  QDialog::done(result);
}

void CResizableDialog::closeEvent(QCloseEvent *event) {
  SavePlacement();
  QDialog::closeEvent(event);
}
