// LIST_CONTROL: groups. Rows keep one flat numbering; while the group view is on, the rows stand
// in the order of their groups (as inserted; rows of no known group last) and the first row of
// each group carries the group's header in a band above its cells (the first row of no group, a
// band without a header). Sorting sorts inside the groups; copying and printing write each
// group's header before its rows.
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "ui/controls/sys_colours.h"
#include "ui/lists/list_control.h"
#include "ui/lists/list_control_model.h"

namespace {

// Rows that start a group are taller by the header band; their cells sit below it.
class LIST_ROW_DELEGATE : public QStyledItemDelegate {
 public:
  explicit LIST_ROW_DELEGATE(LIST_CONTROL *list) : QStyledItemDelegate(list), m_List(list) {}
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (m_List->IsGroupStart(index.row())) size.rheight() += m_List->GroupBandHeight();
    return size;
  }

 private:
  LIST_CONTROL *m_List;
};

}  // namespace

void LIST_CONTROL::InstallRowDelegate() { setItemDelegate(new LIST_ROW_DELEGATE(this)); }

bool LIST_CONTROL::EnableGroupView(bool enable) {
  m_GroupView = enable;
  ArrangeGroups();
  return true;
}

bool LIST_CONTROL::InsertGroup(const QString &header, int groupId) {
  // The list refuses a negative id and an id it has already.
  if (groupId < 0 || GroupRank(groupId) < int(m_Groups.size())) return false;
  m_Groups.push_back({groupId, header});
  m_GroupsUsed = true;
  // Rows that named the group before it existed join it now.
  ArrangeGroups();
  return true;
}

int LIST_CONTROL::GroupRank(int groupId) const {
  for (size_t i = 0; i < m_Groups.size(); ++i)
    if (m_Groups[i].Id == groupId) return int(i);
  return int(m_Groups.size());
}

int LIST_CONTROL::GetRowGroup(int row) const { return m_Model->HasRow(row) ? m_Model->Row(row).GroupId : -1; }

bool LIST_CONTROL::IsGroupStart(int row) const {
  if (!ShowsGroups() || !m_Model->HasRow(row)) return false;
  const int rank = GroupRank(m_Model->Row(row).GroupId);
  if (row == 0) return rank < int(m_Groups.size());
  // The rows of no group (a totals row) stand last, apart from the last group under a band of
  // their own without a header.
  return GroupRank(m_Model->Row(row - 1).GroupId) != rank;
}

QString LIST_CONTROL::GetGroupHeader(int row) const {
  if (!ShowsGroups() || !m_Model->HasRow(row)) return {};
  const int rank = GroupRank(m_Model->Row(row).GroupId);
  return rank < int(m_Groups.size()) ? m_Groups[size_t(rank)].Header : QString();
}

bool LIST_CONTROL::GroupHeaderBefore(int row, int &lastRank, QString &header) const {
  if (!ShowsGroups() || !m_Model->HasRow(row)) return false;
  const int rank = GroupRank(m_Model->Row(row).GroupId);
  if (rank == lastRank) return false;
  lastRank = rank;
  if (rank >= int(m_Groups.size())) return false;
  header = m_Groups[size_t(rank)].Header;
  return true;
}

int LIST_CONTROL::GroupBandHeight() const { return fontMetrics().height() + 8; }

void LIST_CONTROL::ArrangeGroups() {
  // Uniform heights would give every row the first row's height, band included.
  setUniformRowHeights(!ShowsGroups());
  if (ShowsGroups() && GetItemCount() > 1) {
    std::vector<int> order(static_cast<size_t>(GetItemCount()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    KeepGroupsTogether(order);
    m_Model->Permute(order);
  }
  scheduleDelayedItemsLayout();
  viewport()->update();
}

void LIST_CONTROL::KeepGroupsTogether(std::vector<int> &order) const {
  if (!ShowsGroups()) return;
  std::vector<int> rank(order.size());
  for (size_t i = 0; i < order.size(); ++i) rank[i] = GroupRank(m_Model->Row(int(i)).GroupId);
  std::stable_sort(order.begin(), order.end(), [&rank](int a, int b) { return rank[size_t(a)] < rank[size_t(b)]; });
}

int LIST_CONTROL::GroupInsertPosition(int groupId) const {
  // Rows stand in group order: a new row goes after the last row of its group or of any group
  // before it.
  const int rank = GroupRank(groupId);
  int at = GetItemCount();
  while (at > 0 && GroupRank(m_Model->Row(at - 1).GroupId) > rank) --at;
  return at;
}

QRect LIST_CONTROL::CellRect(const QModelIndex &index) const {
  QRect rect = visualRect(index);
  if (IsGroupStart(index.row())) rect.setTop(rect.top() + GroupBandHeight());
  return rect;
}

void LIST_CONTROL::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
  if (!IsGroupStart(index.row())) {
    QTreeView::drawRow(painter, option, index);
    return;
  }
  const int band = GroupBandHeight();
  const QRect area(0, option.rect.top(), viewport()->width(), band);
  // The band lies on the list's own background (the first row colour when rows are coloured).
  const QColor background = viewport()->palette().color(QPalette::Base);
  const QColor text = SYS_COLOURS::ReadableOn(background, {palette().color(QPalette::Text), Qt::black, Qt::white});
  painter->save();
  painter->fillRect(area, background);
  QFont bold = font();
  bold.setBold(true);
  painter->setFont(bold);
  painter->setPen(text);
  const QString header = GetGroupHeader(index.row());
  const QRect textArea = area.adjusted(6, 2, -6, -2);
  painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, header);
  // A rule after the header, as far as the window goes.
  const int after =
      header.isEmpty() ? textArea.left() : textArea.left() + QFontMetrics(bold).horizontalAdvance(header) + 8;
  if (after < area.right() - 6) {
    painter->setPen(SYS_COLOURS::VisibleLine(palette().color(QPalette::Mid), text, background));
    const int y = area.center().y();
    painter->drawLine(after, y, area.right() - 6, y);
  }
  painter->restore();
  QStyleOptionViewItem cells = option;
  cells.rect.setTop(option.rect.top() + band);
  QTreeView::drawRow(painter, cells, index);
}
