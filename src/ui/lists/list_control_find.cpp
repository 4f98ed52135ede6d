// LIST_CONTROL: finding a text with the flash of the cell found, and the tips of the rows
// (a clipped cell's whole text, or the total or count of the selected rows).
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>

#include "foundation/line_splitter.h"
#include "foundation/locale_numbers.h"
#include "foundation/strutil.h"
#include "ui/lists/header_ctrl.h"
#include "ui/lists/list_control.h"
#include "ui/lists/list_control_model.h"

namespace {

constexpr int FLASH_STEPS = 4;
constexpr int FLASH_INTERVAL_MS = 200;
// The longest tip text, as the tip buffer of the header holds it.
constexpr qsizetype TIP_TEXT_MAX = 4095;

}  // namespace

// ---- find ----

bool LIST_CONTROL::FindText(const QString &text) {
  int row = 0;
  int position = 0;
  if (!text.isEmpty()) {
    m_SearchText = text;
    row = GetTopIndex();
  } else {
    if (m_SearchText.isEmpty()) return false;
    if (m_FoundRow >= 0) {
      const int first = GetFirstSelected();
      if (first == m_FoundRow) {
        row = m_FoundRow;
        position = m_FoundColumnPosition + 1;
      } else {
        row = std::max(first, 0);
      }
    }
  }
  return FindFrom(row, position);
}

bool LIST_CONTROL::FindNext() { return FindText(QString()); }

bool LIST_CONTROL::FindFrom(int row, int position) {
  const std::vector<int> order = GetColumnOrder();
  for (; row < GetItemCount(); ++row, position = 0) {
    for (; position < int(order.size()); ++position) {
      const int column = order[size_t(position)];
      if (::FindNoCase(m_Model->Cell(row, column), m_SearchText) < 0) continue;
      m_FoundRow = row;
      m_FoundColumnPosition = position;
      ShowFoundCell(row, column);
      return true;
    }
  }
  return false;
}

void LIST_CONTROL::ShowFoundCell(int row, int column) {
  selectionModel()->setCurrentIndex(m_Model->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Down to the row only; sideways the list moves just when the cell's left edge is out of view.
  const int across = horizontalScrollBar()->value();
  scrollTo(m_Model->index(row, column));
  horizontalScrollBar()->setValue(across);
  const int left = m_Header->sectionViewportPosition(column);
  if (left < 0 || left >= viewport()->width()) {
    const bool perPixel = horizontalScrollMode() == QAbstractItemView::ScrollPerPixel;
    horizontalScrollBar()->setValue(perPixel ? m_Header->sectionPosition(column)
                                             : m_Header->visualIndex(column));
  }
  // The flash runs on a timer: four frames of 200 ms, the event loop going on meanwhile.
  if (!m_FlashTimer) {
    m_FlashTimer = new QTimer(this);
    m_FlashTimer->setInterval(FLASH_INTERVAL_MS);
    connect(m_FlashTimer, &QTimer::timeout, this, &LIST_CONTROL::FlashStep);
  }
  if (m_FlashCell.isValid()) viewport()->update(visualRect(m_FlashCell));
  m_FlashCell = QPersistentModelIndex(m_Model->index(row, column));
  m_FlashStep = 1;
  m_FlashTimer->start();
  viewport()->update();
}

void LIST_CONTROL::FlashStep() {
  if (m_FlashCell.isValid()) viewport()->update(visualRect(m_FlashCell));
  if (++m_FlashStep > FLASH_STEPS || !m_FlashCell.isValid()) {
    m_FlashStep = 0;
    m_FlashCell = QPersistentModelIndex();
    m_FlashTimer->stop();
  }
}

void LIST_CONTROL::PaintFlash(QPainter &painter) {
  if (m_FlashStep < 1 || !m_FlashCell.isValid()) return;
  const QRect cell = CellRect(m_FlashCell);
  if (!cell.isValid()) return;
  const bool yellowOnRed = m_FlashStep % 2 == 1;
  const QColor red(255, 0, 0), yellow(255, 255, 0);
  const QString text = m_FlashCell.data(Qt::DisplayRole).toString();
  const QFontMetrics metrics(font());
  // Over the cell's own text: where the item view starts it, as the list control did at 6 pixels.
  const int inset = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  const QRect box(cell.left() + inset, cell.top(), metrics.horizontalAdvance(text), cell.height());
  painter.save();
  painter.setClipRect(cell);
  painter.setFont(font());
  painter.fillRect(box, yellowOnRed ? red : yellow);
  painter.setPen(yellowOnRed ? yellow : red);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  painter.restore();
}

// ---- tips ----

QString LIST_CONTROL::TotalsTip(int column) const {
  const std::vector<int> rows = GetSelectedRows();
  const int kind = GetColumnSort(column);
  if (kind == SORT_INTEGER || kind == SORT_DECIMAL) {
    double total = 0;
    for (const int row : rows) total += ReadCellDecimal(m_Model->Cell(row, column));
    return QStringLiteral("Total: ") + FormatDecimalWithThousands(total, kind == SORT_INTEGER ? 0 : 2, true);
  }
  return QStringLiteral("Count: ") + FormatLongWithThousands(int32_t(rows.size()), true);
}

bool LIST_CONTROL::GetCellTipText(const QPoint &point, QString &text, int &maxWidth) const {
  const QModelIndex at = indexAt(point);
  if (!at.isValid()) return false;
  const int row = at.row(), column = at.column();
  maxWidth = 0;
  if (GetSelectedCount() < 2) {
    if (column >= int(m_Kinds.size())) return false;
    const QString cell = GetItemText(row, column);
    const QRect rect = visualRect(at);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    if (QFontMetrics(CellStyle(row, column).Font).horizontalAdvance(cell) <= rect.width() - 2 * margin)
      return false;
    text = cell;
    if (const QScreen *s = screen())
      maxWidth = std::max(1, s->geometry().right() + 1 - viewport()->mapToGlobal(rect.topLeft()).x() - 10);
  } else {
    if (!IsItemSelected(row)) return false;
    text = TotalsTip(column);
  }
  text.truncate(TIP_TEXT_MAX);
  return true;
}

bool LIST_CONTROL::viewportEvent(QEvent *event) {
  if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
  const auto *help = static_cast<QHelpEvent *>(event);
  QString text;
  int maxWidth = 0;
  if (!GetCellTipText(help->pos(), text, maxWidth)) {
    QToolTip::hideText();
    return true;
  }
  // Broken into lines of the width the screen leaves, and shown as escaped text so that a cell
  // holding markup shows as it stands.
  QStringList lines;
  const QFontMetrics metrics(QToolTip::font());
  const auto measure = [&metrics](QStringView part) { return metrics.horizontalAdvance(part.toString()); };
  for (LINE_SPLITTER split(text, maxWidth > 0 ? maxWidth : INT_MAX, measure); !split.IsDone();
       split.NextLine())
    lines << split.GetLine().toHtmlEscaped();
  const QString shown =
      QStringLiteral("<qt><nobr>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</nobr></qt>");
  QToolTip::showText(help->globalPos(), shown, viewport(), visualRect(indexAt(help->pos())));
  return true;
}
