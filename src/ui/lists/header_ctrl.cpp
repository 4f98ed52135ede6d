/*
 * Answers tooltip requests over the column header and lets the owning list take part in painting
 * each section. A tooltip event finds the column under the pointer, composes its text and
 * remembers the column in m_HoverColumn; later mouse moves compare against it to take the tip
 * down. Until SetUpTooltip has named an owner, tips show the plain title and sections are painted
 * as Qt does. The sort-mark image is drawn independently of the header.
 */
#include "ui/lists/header_ctrl.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "ui/lists/list_control.h"

LIST_HEADER_CONTROL::LIST_HEADER_CONTROL(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
  // Without tracking, moves arrive only while a button is held, and mouseMoveEvent could not take
  // down a tip when the pointer changes column.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
}

void LIST_HEADER_CONTROL::SetUpTooltip(LIST_CONTROL *owner) { m_Owner = owner; }

int LIST_HEADER_CONTROL::HitTestItem(int x, int y) const {
  // logicalIndexAt looks at x alone, so the height is checked here. The index it returns stays
  // with a column that has been moved.
  if (y < 0 || y >= height()) return -1;
  return logicalIndexAt(x);
}

bool LIST_HEADER_CONTROL::GetTipText(const QPoint &point, QString &text) {
  const int item = HitTestItem(point.x(), point.y());
  if (item < 0 || !model() || item >= model()->columnCount()) return false;
  const QString title = model()->headerData(item, Qt::Horizontal, Qt::DisplayRole).toString();
  text.clear();
  if (m_Owner) {
    text = m_Owner->GetHeaderTip(item);
    if (text.isEmpty()) text = m_Owner->GetColumnDescription(title);
  }
  if (text.isEmpty()) text = title;
  // Set only when a column was found; viewportEvent reads it straight afterwards to place the tip.
  // The text may still be empty on success, for a column without a title.
  m_HoverColumn = item;
  return true;
}

bool LIST_HEADER_CONTROL::viewportEvent(QEvent *event) {
  if (event->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(event);
    QString text;
    if (GetTipText(help->pos(), text) && !text.isEmpty()) {
      const int item = m_HoverColumn;
      // Qt hides the tip once the pointer leaves this rectangle, which covers just the one
      // section.
      const QRect area(sectionViewportPosition(item), 0, sectionSize(item), viewport()->height());
      QToolTip::showText(help->globalPos(), text, viewport(), area, TIP_SHOW_MS);
    } else {
      QToolTip::hideText();
    }
    // The event ends here even when no tip is shown, so the base class does not put up one of its
    // own.
    return true;
  }
  return QHeaderView::viewportEvent(event);
}

void LIST_HEADER_CONTROL::mouseMoveEvent(QMouseEvent *event) {
  const QPoint pos = event->position().toPoint();
  if (HitTestItem(pos.x(), pos.y()) != m_HoverColumn) {
    if (QToolTip::isVisible()) QToolTip::hideText();
    m_HoverColumn = -1;
  }
  QHeaderView::mouseMoveEvent(event);
}

void LIST_HEADER_CONTROL::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
  if (!m_Owner) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  LIST_HEADER_DRAW draw;
  draw.Item = logicalIndex;
  draw.Painter = painter;
  draw.Rect = rect;
  // Saving and restoring around each call keeps the list's pens, brushes and clipping out of the
  // default drawing.
  painter->save();
  const int result = m_Owner->OnHeaderCustomDraw(draw);
  painter->restore();
  if (!(result & LIST_HEADER_DRAW::SKIP_DEFAULT)) QHeaderView::paintSection(painter, rect, logicalIndex);
  // The answer to the first call decides this too, so the list can ask for the second call even
  // when it skipped the default drawing.
  if (result & LIST_HEADER_DRAW::NOTIFY_POSTPAINT) {
    draw.Stage = LIST_HEADER_DRAW::ITEM_POSTPAINT;
    painter->save();
    m_Owner->OnHeaderCustomDraw(draw);
    painter->restore();
  }
}

QImage LoadHeaderBitmap(int bitmapId, int scale) {
  if (bitmapId != 800) return {};
  scale = std::max(1, scale);
  QImage image(14 * scale, 4 * scale, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  // At scale 1 the magenta rows are 1, 3, 5 and 7 pixels wide, starting at x 3, 2, 1 and 0; the
  // blue ones are 7, 5, 3 and 1 wide, starting at x 7 to 10.
  for (int row = 0; row < 4; ++row) {
    // Ascending: an upward triangle in the first image; descending: a downward one in the second.
    p.fillRect(QRect((3 - row) * scale, row * scale, (2 * row + 1) * scale, scale), QColor(255, 0, 255));
    p.fillRect(QRect((7 + row) * scale, row * scale, (7 - 2 * row) * scale, scale), QColor(0, 0, 255));
  }
  return image;
}
