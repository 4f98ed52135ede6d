/*
 * Draws and runs a table whose leading rows and columns can serve as fixed titles, with copying,
 * searching, edit marks and hover tips on top of QTableWidget. The delegate asks the grid for each
 * cell's kind, font and gradient while painting. Mouse moves go to ShowTipAt, which arms the tip
 * window; the tip appears after a delay, holds the mouse and passes clicks and wheel turns back to
 * the grid's viewport. Searching and copying both start from the bounding range of the selection.
 * Edit marks live in the cells, with one grid-wide flag that saves scanning them all.
 */
#include "ui/lists/grid_control.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include "foundation/app_services.h"
#include "foundation/colours.h"
#include "foundation/locale_numbers.h"

namespace {

// Kept apart from Qt::UserRole itself, which holds the cell's own data and is carried over by
// ReplaceCell.
constexpr int MODIFIED_ROLE = Qt::UserRole + 0x80;

struct GRID_DEFAULTS {
  bool Gradient = false;
  QColor Colour;
};
// The constructor copies these values, so a change reaches grids created afterwards and leaves
// existing ones as they are.
GRID_DEFAULTS &Defaults() {
  static GRID_DEFAULTS defaults;
  return defaults;
}

// COLORREF keeps red in the lowest byte, the reverse of QRgb: red 255, green 128, blue 0 gives
// 0x000080FF.
COLORREF ToColorRef(const QColor &c) {
  return COLORREF(c.red()) | COLORREF(c.green()) << 8 | COLORREF(c.blue()) << 16;
}
QColor FromColorRef(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The cell drawing of the grid: pale selection without the focus, gradient backgrounds, text
// aligned as a block (multi-line text centred or at the bottom as its format asks).
class GRID_DELEGATE : public QStyledItemDelegate {
 public:
  explicit GRID_DELEGATE(GRIDCONTROL_HVQ *grid) : QStyledItemDelegate(grid), m_Grid(grid) {}
  // Paints background, then text, choosing the background in the order selection, gradient, plain
  // fill. The painter is shared by all cells of the view, so its state is saved and restored
  // around the changes.
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const bool fixed = m_Grid->IsFixedCell(index.row(), index.column());
    // Fixed cells count as read-only whatever their item flags say; this decides who gets the
    // gradient.
    const bool readOnly = fixed || !(index.flags() & Qt::ItemIsEditable);
    const QVariant brush = index.data(Qt::BackgroundRole);
    QColor background =
        brush.isValid() ? brush.value<QBrush>().color() : option.palette.color(QPalette::Base);
    QColor text = option.palette.color(QPalette::Text);
    if (selected) {
      background = option.palette.color(QPalette::Highlight);
      // Without the focus the highlight is lightened and the normal text colour stays; with it the
      // palette's highlighted text colour is used.
      if (!m_Grid->hasFocus())
        background = GRIDCONTROL_HVQ::PaleSelectionColour(background);
      else
        text = option.palette.color(QPalette::HighlightedText);
      painter->fillRect(option.rect, background);
    } else if (m_Grid->HasGradient() && readOnly) {
      // Fixed cells shade towards the grid's gradient colour, other read-only cells towards their
      // own background, so a coloured row keeps its colour.
      const QColor bottom = fixed ? m_Grid->GetGradientColour() : background;
      QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
      gradient.setColorAt(0, Qt::white);
      gradient.setColorAt(1, bottom);
      painter->fillRect(option.rect, gradient);
    } else {
      painter->fillRect(option.rect, fixed ? option.palette.color(QPalette::Button) : background);
    }
    const QVariant foreground = index.data(Qt::ForegroundRole);
    // A cell's own text colour is left out while it is selected, as it might not be readable on
    // the highlight.
    if (foreground.isValid() && !selected) text = foreground.value<QBrush>().color();
    painter->setPen(text);
    const QVariant font = index.data(Qt::FontRole);
    painter->setFont(
        font.isValid() ? font.value<QFont>()
                       : m_Grid->GetDefaultCellFont(m_Grid->GetDefaultCellKind(index.row(), index.column())));
    const QVariant alignment = index.data(Qt::TextAlignmentRole);
    const int flags = alignment.isValid() ? alignment.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
    // Text longer than the cell would otherwise run into its neighbours.
    painter->setClipRect(option.rect);
    painter->drawText(option.rect.adjusted(2, 1, -2, -1), flags, index.data(Qt::DisplayRole).toString());
    painter->restore();
  }

 private:
  GRIDCONTROL_HVQ *m_Grid;
};

// Waits in a nested event loop, so painting, input and even the closing of the grid go on
// meanwhile. Callers must check that their objects still exist afterwards.
void Pause(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// The number at the start of a cell as the totals read it; false when the cell is no number.
bool CellNumber(QString text, double &value) {
  if (text.isEmpty()) return false;
  const QChar first = text[0];
  // The first character alone decides whether the cell counts as a number. A lone "-" therefore
  // returns true with the value 0, while "abc 5" returns false.
  if (!(first == u'+' || first == u'-' || first.isDigit() || first == u'.' || first == u'£' ||
        first == u'€' || first == u'$'))
    return false;
  if (first == u'£' || first == u'€' || first == u'$') text.remove(0, 1);
  // Commas are taken as thousands separators: "£1,234.50 kg" becomes "1234.50 kg", of which the
  // pattern reads 1234.5 and ignores the rest.
  text.remove(QLatin1Char(','));
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
  const QRegularExpressionMatch match = number.match(text);
  value = match.hasMatch() ? match.captured(0).toDouble() : 0.0;
  return true;
}

}  // namespace

// ---- GRID_TITLE_TIP ----

GRID_TITLE_TIP::GRID_TITLE_TIP(QWidget *parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  // The grid's window has to stay active, or its selection would turn pale whenever a tip appears.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The pointer's moves while the tip holds the mouse tell when it leaves the cell.
  setMouseTracking(true);
  m_Timer.setSingleShot(true);
  connect(&m_Timer, &QTimer::timeout, this, [this] { OnTimer(QCursor::pos()); });
}

// Prepares a tip and starts its timer; true means it is pending, not that it is on the screen. The
// first text is used if it is too wide for the cell or force is set, otherwise the second text if
// there is one. All rectangles are in screen coordinates.
bool GRID_TITLE_TIP::Show(const QRect &textRect, const QString &text, const QString &secondText,
                          const QRect &hoverRect, const QFont &font, const QColor &textColour,
                          const QColor &background, bool force) {
  // Refuses while a tip is visible, since changing text and geometry now would alter the one being
  // read.
  if ((text.isEmpty() && secondText.isEmpty()) || textRect.isEmpty() || !QApplication::focusWindow() ||
      isVisible())
    return false;
  m_Hover = hoverRect.adjusted(0, 0, 1, 1);
  const QFontMetrics metrics(font);
  const QString candidates[] = {text.trimmed(), secondText};
  for (int i = 0; i < 2; ++i) {
    if (candidates[i].isEmpty()) continue;
    int width = 0;
    const QStringList lines = candidates[i].split(QLatin1Char('\n'));
    // The widest line counts, each measured without its outer blanks.
    for (const QString &line : lines) width = std::max(width, metrics.horizontalAdvance(line.trimmed()));
    width += 6;
    // With a cell text area 100 pixels wide, a line of 94 gives 100 and fits, so no tip is needed;
    // a line of 95 gives 101 and gets one.
    if (!force && i == 0 && width <= textRect.width()) continue;
    m_Text = candidates[i];
    m_Font = font;
    m_TextColour = textColour;
    m_Background = background;
    QPoint place = QCursor::pos() + QPoint(0, 20);
    const QScreen *screen = QApplication::screenAt(QCursor::pos());
    const int screenRight = screen ? screen->geometry().right() : place.x() + width;
    // A tip that would pass the right edge of the screen is moved left: at x 1900 with width 200
    // and the edge at 1919 it goes to 1719.
    if (place.x() + width > screenRight) place.setX(std::max(0, screenRight - width));
    setGeometry(QRect(place, QSize(width, int(lines.size()) * metrics.lineSpacing() + 4)));
    m_Timer.start(QApplication::doubleClickInterval());
    return true;
  }
  return false;
}

// The pointer may have left the cell during the wait; then nothing is shown and Show has to be
// called again.
void GRID_TITLE_TIP::OnTimer(const QPoint &pointer) {
  m_Timer.stop();
  if (!m_Hover.contains(pointer)) return;
  show();
  // The tip takes the mouse while it shows: it goes as soon as the pointer leaves the cell.
  grabMouse();
}

void GRID_TITLE_TIP::mouseMoveEvent(QMouseEvent *event) {
  if (!m_Hover.contains(event->globalPosition().toPoint())) hide();
}

void GRID_TITLE_TIP::hideEvent(QHideEvent *event) {
  // The tip is hidden from several places, so the mouse is released here for all of them. A hidden
  // window that kept the grab would cut the rest of the program off from the mouse.
  if (QWidget::mouseGrabber() == this) releaseMouse();
  QWidget::hideEvent(event);
}

void GRID_TITLE_TIP::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  // An invalid colour stands for the palette's tooltip colour, here and for the text.
  painter.fillRect(rect(), m_Background.isValid() ? m_Background : palette().color(QPalette::ToolTipBase));
  painter.setPen(m_TextColour.isValid() ? m_TextColour : palette().color(QPalette::ToolTipText));
  painter.setFont(m_Font);
  painter.drawText(rect().adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_Text);
}

namespace {

// Where the grid takes the pointer's events that the tip held: the grid's viewport.
QWidget *GridTarget(QWidget *grid) {
  // A scroll area handles mouse and wheel input through its viewport, and cell positions are
  // relative to that.
  if (auto *view = qobject_cast<QAbstractScrollArea *>(grid)) return view->viewport();
  return grid;
}

}  // namespace

void GRID_TITLE_TIP::mousePressEvent(QMouseEvent *event) {
  // Hiding comes first because it releases the mouse grab before the grid handles the press and
  // perhaps starts a drag selection.
  hide();
  // The click was meant for the cell under the tip: the grid gets it.
  QWidget *target = parentWidget() ? GridTarget(parentWidget()) : nullptr;
  if (!target) return;
  const QPointF global = event->globalPosition();
  // The position is converted to the target's coordinates, as the one in the event is relative to
  // the tip.
  QMouseEvent press(QEvent::MouseButtonPress, target->mapFromGlobal(global), global, event->button(),
                    event->buttons(), event->modifiers());
  // sendEvent delivers at once and does not take ownership, which an event on the stack requires.
  QApplication::sendEvent(target, &press);
}

void GRID_TITLE_TIP::wheelEvent(QWheelEvent *event) {
  hide();
  // While the tip holds the mouse the wheel comes here: the grid scrolls as it would without it.
  QWidget *target = parentWidget() ? GridTarget(parentWidget()) : nullptr;
  if (!target) return;
  const QPointF global = event->globalPosition();
  QWheelEvent wheel(target->mapFromGlobal(global), global, event->pixelDelta(), event->angleDelta(),
                    event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source());
  QApplication::sendEvent(target, &wheel);
}

// ---- GRIDCONTROL_HVQ ----

GRIDCONTROL_HVQ::GRIDCONTROL_HVQ(QWidget *parent)
    : QTableWidget(parent), m_Gradient(Defaults().Gradient), m_GradientColour(Defaults().Colour) {
  m_PrinterFont = QFont(QStringLiteral("Arial"));
  m_PrinterFont.setPointSize(6);
  // The view does not take ownership of a delegate; the grid is its parent and deletes it.
  setItemDelegate(new GRID_DELEGATE(this));
  // Without tracking, moves arrive only while a button is down, and no tip would appear on plain
  // hovering.
  setMouseTracking(true);
  // Titles are ordinary cells in the fixed rows and columns, so Qt's own headers are not needed.
  horizontalHeader()->hide();
  verticalHeader()->hide();
  m_Tip = new GRID_TITLE_TIP(this);
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    // Changes made by the program, such as filling rows, also emit itemChanged; just those made
    // while a cell editor is open count as edits.
    if (state() != QAbstractItemView::EditingState) return;
    // Setting the mark changes the item again and would re-enter this handler.
    QSignalBlocker block(this);
    item->setData(MODIFIED_ROLE, true);
    m_Modified = true;
  });
}

GRIDCONTROL_HVQ::~GRIDCONTROL_HVQ() = default;

void GRIDCONTROL_HVQ::SetFixedRowCount(int count) {
  m_FixedRows = std::max(0, count);
  viewport()->update();
}
void GRIDCONTROL_HVQ::SetFixedColumnCount(int count) {
  m_FixedColumns = std::max(0, count);
  viewport()->update();
}

// Fixed cells are the first rows and columns by index. With one fixed row and no fixed column,
// cell (0, 3) is fixed and (1, 0) is not.
bool GRIDCONTROL_HVQ::IsFixedCell(int row, int column) const {
  return row < m_FixedRows || column < m_FixedColumns;
}

int GRIDCONTROL_HVQ::GetDefaultCellKind(int row, int column) const {
  const bool fixedRow = row < m_FixedRows, fixedColumn = column < m_FixedColumns;
  return fixedRow && fixedColumn ? CELL_FIXED_CORNER
         : fixedRow              ? CELL_FIXED_ROW
         : fixedColumn           ? CELL_FIXED_COLUMN
                                 : CELL_NORMAL;
}

// The kind is an index into m_DefaultFonts; a kind that is out of range or has no font set falls
// back to the widget's font.
QFont GRIDCONTROL_HVQ::GetDefaultCellFont(int kind) const {
  if (kind < 0 || kind >= int(m_DefaultFonts.size()) || !m_DefaultFonts[size_t(kind)]) return font();
  return *m_DefaultFonts[size_t(kind)];
}

void GRIDCONTROL_HVQ::SetDefaultCellFont(int kind, const QFont &font) {
  if (kind < 0 || kind >= int(m_DefaultFonts.size())) return;
  m_DefaultFonts[size_t(kind)] = font;
  viewport()->update();
}

void GRIDCONTROL_HVQ::SetPrinterFont(const QFont &font) { m_PrinterFont = font; }

// GetPrintColumnWidth, OnBeginPrinting, OnEndPrinting and Print: grid_print.cpp.

bool GRIDCONTROL_HVQ::DeleteRow(int row) {
  // Later rows move up by one, so a caller that deletes several should work from the bottom.
  if (row < 0 || row >= rowCount()) return false;
  removeRow(row);
  return true;
}

// With no second text here, a hovered cell can show just its own text or the selection totals.
QString GRIDCONTROL_HVQ::GetTitleTipSecondText(int, int) const { return {}; }

QString GRIDCONTROL_HVQ::GetCellText(int row, int column) const {
  const QTableWidgetItem *cell = item(row, column);
  return cell ? cell->text() : QString();
}

// Leading line breaks are removed and trailing ones become blanks, while those inside stay:
// "\r\nA\nB\r\n" gives "A\nB" and two blanks.
QString GRIDCONTROL_HVQ::GetCellTextForCopy(int row, int column) const {
  QString text = GetCellText(row, column);
  qsizetype start = 0;
  while (start < text.size() && (text[start] == u'\r' || text[start] == u'\n')) ++start;
  text.remove(0, start);
  for (qsizetype i = text.size() - 1; i >= 0 && (text[i] == u'\r' || text[i] == u'\n'); --i) text[i] = u' ';
  return text;
}

QString GRIDCONTROL_HVQ::GetCellTextTrimmed(int row, int column) const {
  return GetCellText(row, column).trimmed();
}

// Builds one line per row, with TABs between quoted cells and CR LF at the end. The flags add the
// fixed rows and columns even if they lie outside the range, so a copied block keeps its titles.
QString GRIDCONTROL_HVQ::RangeText(const GRID_RANGE &range, bool withFixedRows, bool withFixedColumns) {
  QString text;
  // Without the flag the loop starts below the fixed rows, which are then left out even if the
  // range covers them.
  for (int row = withFixedRows ? 0 : m_FixedRows; row < rowCount(); ++row) {
    const bool fixedRow = row < m_FixedRows;
    if (!(fixedRow && withFixedRows) && (row < range.MinRow || row > range.MaxRow)) continue;
    bool first = true;
    for (int column = 0; column < columnCount(); ++column) {
      // Columns without a print width are left out of the text, so copying follows the same widths
      // as printing.
      if (GetPrintColumnWidth(column) <= 0) continue;
      const bool fixedColumn = column < m_FixedColumns;
      if (!(fixedColumn && withFixedColumns) && (column < range.MinColumn || column > range.MaxColumn))
        continue;
      if (!first) text += QLatin1Char('\t');
      first = false;
      QString cell = GetCellTextForCopy(row, column);
      // Quotes inside a cell are doubled so that the enclosing ones stay unambiguous: 5" pipe is
      // written as "5"" pipe".
      cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
      text += QLatin1Char('"') + cell + QLatin1Char('"');
    }
    text += QLatin1String("\r\n");
  }
  return text;
}

void GRIDCONTROL_HVQ::CopyRangeToClipboard(const GRID_RANGE &range, bool withFixedRows,
                                           bool withFixedColumns) {
  HOURGLASS hourglass;
  QApplication::clipboard()->setText(RangeText(range, withFixedRows, withFixedColumns));
}

void GRIDCONTROL_HVQ::CopyAllToClipboard(bool withFixedRows) {
  // The range covers the data cells and the flags bring in the titles. With one fixed row and no
  // data it runs from row 1 to row 0, so at most the title row is copied.
  CopyRangeToClipboard({m_FixedRows, m_FixedColumns, rowCount() - 1, columnCount() - 1}, withFixedRows, true);
}

void GRIDCONTROL_HVQ::CopySelectionToClipboard(bool withFixedRows) {
  CopyRangeToClipboard(GetSelectedCellRange(), withFixedRows, true);
}

// Returns the smallest rectangle around the selection, including unselected cells between: (2, 1)
// and (5, 3) give rows 2 to 5, columns 1 to 3. An empty selection leaves the range in its initial,
// invalid state.
GRID_RANGE GRIDCONTROL_HVQ::GetSelectedCellRange() const {
  GRID_RANGE range;
  for (const QModelIndex &index : selectedIndexes()) {
    if (!range.IsValid()) {
      range = {index.row(), index.column(), index.row(), index.column()};
      continue;
    }
    range.MinRow = std::min(range.MinRow, index.row());
    range.MinColumn = std::min(range.MinColumn, index.column());
    range.MaxRow = std::max(range.MaxRow, index.row());
    range.MaxColumn = std::max(range.MaxColumn, index.column());
  }
  return range;
}

// Searches row by row, ignoring case, to the end of the grid without wrapping round. A failed
// search leaves the selection alone.
bool GRIDCONTROL_HVQ::FindText(const QString &text) {
  const GRID_RANGE range = GetSelectedCellRange();
  int row = range.IsValid() ? range.MinRow : m_FixedRows;
  // Starting one column after the selection keeps a repeated search from finding the same cell
  // again: from (4, 2) it goes on at (4, 3), then (5, 0).
  int column = range.IsValid() ? range.MinColumn + 1 : 0;
  m_LastSearch = text;
  for (; row < rowCount(); ++row, column = 0)
    for (; column < columnCount(); ++column) {
      if (!GetCellText(row, column).contains(text, Qt::CaseInsensitive)) continue;
      m_FindRow = row;
      m_FindColumn = column;
      if (column >= m_FixedColumns) {
        SelectCell(row, column);
      } else {
        // A hit in a fixed column selects the first normal cell of its row instead, and the
        // flashing shows where the text really is.
        SelectCell(row, m_FixedColumns);
        FlashCell(row, column);
      }
      return true;
    }
  return false;
}

// Moves on because FindText starts from the selection, which the previous hit has set.
bool GRIDCONTROL_HVQ::FindNext() { return FindText(m_LastSearch); }

void GRIDCONTROL_HVQ::FlashCell(int row, int column) {
  const QTableWidgetItem *first = item(row, column);
  if (!first) return;
  // The original brushes are copied before the first change, as each flash ends by restoring them.
  const QBrush foreground = first->foreground(), background = first->background();
  // The pauses run the event loop: the grid may be closed and the cell's row removed or the cell
  // replaced meanwhile, so both are looked up again after every pause.
  const QPointer<GRIDCONTROL_HVQ> grid(this);
  // A persistent index follows its cell when rows are inserted or removed above it, and turns
  // invalid when its own row goes.
  const QPersistentModelIndex at = indexFromItem(first);
  const auto paint = [&grid, &at](const QBrush &text, const QBrush &back) {
    if (!grid || !at.isValid()) return false;
    QTableWidgetItem *cell = grid->item(at.row(), at.column());
    if (!cell) return false;
    cell->setForeground(text);
    cell->setBackground(back);
    grid->viewport()->repaint();
    return true;
  };
  // Three flashes of 180 ms on and 180 ms off take about 1.1 seconds, and the function returns
  // after the last one.
  for (int i = 0; i < 3; ++i) {
    if (!paint(QColor(255, 255, 0), QColor(255, 0, 0))) return;
    Pause(180);
    if (!paint(foreground, background)) return;
    Pause(180);
  }
}

void GRIDCONTROL_HVQ::SelectCell(int row, int column) {
  clearSelection();
  setCurrentCell(row, column, QItemSelectionModel::ClearAndSelect);
  // A cell that was never given an item has nothing to scroll to, though it still becomes the
  // current one.
  if (QTableWidgetItem *cell = item(row, column)) scrollToItem(cell);
}

// Selected indexes come in no promised order, so the smallest row is sought; -1 means that no row
// below the fixed ones is selected.
int GRIDCONTROL_HVQ::GetFirstSelectedRow() const {
  int first = -1;
  for (const QModelIndex &index : selectedIndexes())
    if (index.row() >= m_FixedRows && (first < 0 || index.row() < first)) first = index.row();
  return first;
}

int GRIDCONTROL_HVQ::GetSelectedRowCount() const {
  // The map keeps each row once, so a row selected across four columns counts as one.
  std::map<int, bool> rows;
  for (const QModelIndex &index : selectedIndexes())
    if (index.row() >= m_FixedRows) rows[index.row()] = true;
  return int(rows.size());
}

// With a cell it reads that cell's mark; with a negative row or column it answers for the whole
// grid.
bool GRIDCONTROL_HVQ::GetModified(int row, int column) {
  if (row >= 0 && column >= 0) {
    const QTableWidgetItem *cell = item(row, column);
    return cell && cell->data(MODIFIED_ROLE).toBool();
  }
  if (!m_Modified) return false;
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < columnCount(); ++c)
      if (GetModified(r, c)) return true;
  // The scan found no marked cell, for instance after the marked rows were deleted, so the flag is
  // cleared and the next call returns without scanning.
  m_Modified = false;
  return false;
}

void GRIDCONTROL_HVQ::SetModified(bool modified, int row, int column) {
  if (row >= 0 && column >= 0) {
    if (QTableWidgetItem *cell = item(row, column)) {
      QSignalBlocker block(this);
      cell->setData(MODIFIED_ROLE, modified);
    }
    // Unmarking one cell leaves the grid flag set, because others may still be marked; GetModified
    // sorts that out when asked.
    if (modified) m_Modified = true;
    return;
  }
  // Without a cell just the grid flag changes; the cells keep their own marks.
  m_Modified = modified;
}

bool GRIDCONTROL_HVQ::IsAnyCellEditing() const { return state() == QAbstractItemView::EditingState; }

// On success the table owns the new cell; on false the caller still does and has to delete it.
bool GRIDCONTROL_HVQ::ReplaceCell(int row, int column, QTableWidgetItem *cell) {
  if (!cell || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return false;
  // The old cell's user data moves to its successor, replacing what the new cell held there. It
  // must be read before setItem deletes the old cell.
  if (const QTableWidgetItem *old = item(row, column)) cell->setData(Qt::UserRole, old->data(Qt::UserRole));
  setItem(row, column, cell);  // the table deletes the old cell
  return true;
}

// Gives the tip text for a selection of two or more cells. "£1,200" and "300" in two rows add up
// to 1500 with "Rows: 2"; if no cell is numeric, only the row count is given.
QString GRIDCONTROL_HVQ::SelectionTotalsText() const {
  const QModelIndexList selected = selectedIndexes();
  if (selected.size() <= 1) return {};
  std::map<int, bool> rows;
  double total = 0;
  bool numeric = false;
  for (const QModelIndex &index : selected) {
    rows[index.row()] = true;
    double value = 0;
    if (CellNumber(index.data().toString(), value)) {
      total += value;
      numeric = true;
    }
  }
  const QString count = QStringLiteral("Rows: %1").arg(rows.size());
  return numeric ? QStringLiteral("Total: %1, ").arg(FormatDecimalTrimmed(total, 5, true, true)) + count
                 : count;
}

void GRIDCONTROL_HVQ::SetGradient(bool on, const QColor &colour) {
  m_Gradient = on;
  m_GradientColour = colour;
  viewport()->update();
}

// The palette is asked at each call, so a grid without its own gradient colour follows a change of
// theme.
QColor GRIDCONTROL_HVQ::GetGradientColour() const {
  return m_GradientColour.isValid() ? m_GradientColour : palette().color(QPalette::Highlight);
}

void GRIDCONTROL_HVQ::SetDefaultGradient(bool on, const QColor &colour) { Defaults() = {on, colour}; }

QColor GRIDCONTROL_HVQ::PaleSelectionColour(const QColor &colour) {
  BYTE hue = 0, luminance = 0, saturation = 0;
  RgbToHls(ToColorRef(colour), hue, luminance, saturation);
  // Luminance rises by half and is capped at 240, with hue and saturation kept: 100 becomes 150,
  // while 180 would give 270 and becomes 240.
  return FromColorRef(HlsToRgb(hue, std::min(240, luminance * 3 / 2), saturation));
}

// Tries the cell's own text first, which needs a tip only if it is cut off, then the totals if the
// pointer is on a selected cell. True means that a tip is pending.
bool GRIDCONTROL_HVQ::ShowTipAt(const QPoint &viewportPos) {
  const QModelIndex index = indexAt(viewportPos);
  if (!index.isValid() || (QApplication::mouseButtons() & Qt::RightButton) || IsAnyCellEditing())
    return false;
  const QRect cellRect = visualRect(index);
  // The tip compares its area with the global pointer position, so the cell's rectangle is
  // converted to screen coordinates.
  const QRect screenRect(viewport()->mapToGlobal(cellRect.topLeft()), cellRect.size());
  // These margins must match those the delegate draws the text with, or the test for cut-off text
  // would be wrong; the same goes for the font chosen below.
  const QRect textRect = screenRect.adjusted(2, 1, -2, -1);
  const QFont font = index.data(Qt::FontRole).isValid()
                         ? index.data(Qt::FontRole).value<QFont>()
                         : GetDefaultCellFont(GetDefaultCellKind(index.row(), index.column()));
  const QColor text = palette().color(QPalette::ToolTipText), back = palette().color(QPalette::ToolTipBase);
  if (m_Tip->Show(textRect, index.data().toString(), GetTitleTipSecondText(index.row(), index.column()),
                  screenRect, font, text, back, false))
    return true;
  if (!selectionModel()->isSelected(index)) return false;
  const QString totals = SelectionTotalsText();
  // Totals are forced, as they have to appear even if they would fit into the cell.
  return !totals.isEmpty() && m_Tip->Show(textRect, totals, QString(), screenRect, font, text, back, true);
}

void GRIDCONTROL_HVQ::mouseMoveEvent(QMouseEvent *event) {
  // The base class goes first so that a drag has already extended the selection when the totals
  // are worked out.
  QTableWidget::mouseMoveEvent(event);
  if (!m_Tip->isVisible() && !m_Tip->IsPending())
    ShowTipAt(event->position().toPoint());
  else if (m_Tip->isVisible() && !m_Tip->geometry().contains(event->globalPosition().toPoint()))
    m_Tip->hide();
}

void GRIDCONTROL_HVQ::focusInEvent(QFocusEvent *event) {
  QTableWidget::focusInEvent(event);
  // Selected cells are coloured by focus, so they must all be redrawn when it arrives, and
  // likewise when it goes.
  viewport()->update();
}

void GRIDCONTROL_HVQ::focusOutEvent(QFocusEvent *event) {
  QTableWidget::focusOutEvent(event);
  viewport()->update();
}
