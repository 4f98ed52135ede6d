/*
 * Extends Qt's combo box with lookup that ignores case, a list of recent texts kept in the
 * settings store, and rows shown as aligned columns. Rows stay plain strings in the Qt model; they
 * are split at their TABs only when a row is measured, matched by cell or drawn. SetColumnList or
 * AutoSizeColumns fills m_Columns, LayoutCells turns those positions into rectangles and DrawItem
 * paints them. The delegate uses DrawItem for the dropped list and paintEvent uses it for the
 * closed field, so both follow the same rules. Without columns, painting is left to Qt.
 */
#include "ui/controls/combo_box.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "foundation/arrays.h"
#include "foundation/cruntime.h"
#include "foundation/field_split.h"
#include "foundation/regkey.h"
#include "foundation/wformat.h"
#include "ui/controls/sys_colours.h"

namespace {

// One border of a window, as the system metric of the design counts it.
constexpr int BORDER = 1;
// Space in pixels between a cell's edge and its text. LayoutCells doubles it on the left of later
// columns, where the separator stands.
constexpr int CELL_MARGIN = 2;
// What AutoSizeColumns adds to a cell's text width.
constexpr int CELL_PADDING = 12;
// History values are numbered with a 16-bit counter from 1.
constexpr int MAX_HISTORY = 32767;

// The cast matches %hd, and MAX_HISTORY is the largest number it can hold before turning negative.
// Prefix "File" and counter 3 give "File 3".
QString HistoryName(const QString &prefix, int counter) {
  return WFormat("%s %hd", prefix, int16_t(counter));
}

// Draws the rows of a column combo in the dropped list.
class COLUMN_DELEGATE : public QStyledItemDelegate {
 public:
  // The combo is also the delegate's parent, so the delegate is deleted with it and m_Combo stays
  // valid for as long as the delegate lives.
  explicit COLUMN_DELEGATE(COMBOBOX_WITH_COLUMNS *combo) : QStyledItemDelegate(combo), m_Combo(combo) {}

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    if (m_Combo->GetColumns().isEmpty()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const QAbstractItemView *view = m_Combo->view();
    // While the list is dropped the combo keeps the focus in the design's sense.
    const bool focused = m_Combo->isEditable() || m_Combo->hasFocus() || view->hasFocus();
    const int offset = view->horizontalScrollBar() ? view->horizontalScrollBar()->value() : 0;
    // Only the row number is passed on; DrawItem reads the text from the combo itself.
    m_Combo->DrawItem(*painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0,
                      focused, offset);
  }

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The height is -1 until SetColumnList or CopyFrom sets it, and until then Qt's own row height
    // holds.
    if (m_Combo->GetItemHeight() >= 0) size.setHeight(m_Combo->GetItemHeight());
    return size;
  }

 private:
  COMBOBOX_WITH_COLUMNS *m_Combo;
};

}  // namespace

int ComboDropAllowance(const QComboBox *combo) {
  return combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo) + 2 * BORDER + 10;
}

void SetComboDroppedWidth(QComboBox *combo, int width) { combo->view()->setMinimumWidth(width); }

// Reads back the minimum set for the list, not the width it has on the screen.
int GetComboDroppedWidth(const QComboBox *combo) { return combo->view()->minimumWidth(); }

void FitComboDroppedWidth(QComboBox *combo, int extra) {
  if (!combo) return;
  const QFontMetrics metrics(combo->font());
  int largest = 0;
  for (int i = 0; i < combo->count(); ++i) {
    largest = std::max(largest, metrics.horizontalAdvance(combo->itemText(i)) + extra);
  }
  // With an extra of 0, empty rows measure 0 and leave the width alone. A widest text of 120
  // pixels and a 16-pixel scroll bar give 120 + 16 + 2 + 10 = 148.
  if (largest >= 1) SetComboDroppedWidth(combo, largest + ComboDropAllowance(combo));
}

// ---------------------------------------------------------------------------------------------

COMBOBOX::COMBOBOX(QWidget *parent) : QComboBox(parent) {
  // Typing Enter in an edit field never adds a row, as in the design's combo boxes.
  setInsertPolicy(QComboBox::NoInsert);
}

COMBOBOX::~COMBOBOX() = default;

void COMBOBOX::SetEditable(bool editable) {
  setEditable(editable);
  // Has to come after setEditable, because Qt creates the edit field there and gives it a
  // completer.
  if (editable) setCompleter(nullptr);
}

void COMBOBOX::AutoSizeDropWidth() { FitComboDroppedWidth(this, 0); }

int COMBOBOX::SetItemData(int index, quintptr data) {
  if (index < 0 || index >= count()) return CB_ERR;
  // Stored as quint64 because GetItemData asks the variant for that same type. A row without data
  // reads back as 0.
  setItemData(index, QVariant::fromValue<quint64>(data));
  return 0;
}

quintptr COMBOBOX::GetItemData(int index) const {
  // The error value has all bits set, so a row that really holds this number cannot be told from a
  // missing row.
  if (index < 0 || index >= count()) return quintptr(CB_ERR);
  return quintptr(itemData(index).value<quint64>());
}

void COMBOBOX::ResetContent() { clear(); }

int COMBOBOX::SelectString(int startAfter, const QString &text) {
  const int n = count();
  // The search begins after startAfter and comes to that row last: with 5 rows and startAfter 3
  // the order is 4, 0, 1, 2, 3. A start outside the list begins at row 0. On an empty list the
  // loop does not run, so nothing is divided by zero.
  const int first = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (first + k) % n;
    const QString item = itemText(i);
    // The length test comes first so that an item shorter than the text is not taken for a match.
    if (item.size() >= text.size() && CRT::CompareNoCaseN(item, text, text.size()) == 0) {
      setCurrentIndex(i);
      return i;
    }
  }
  return CB_ERR;
}

int COMBOBOX::SelectByText(const QString &text, int column) {
  STRING_ARRAY cells;
  for (int i = 0; i < count(); ++i) {
    bool equal = false;
    if (column < 0) {
      equal = CRT::EqualsNoCase(itemText(i), text);
    } else {
      SplitText(itemText(i), QLatin1Char('\t'), cells, true, false);
      // A row with too few cells does not match; the test also guards GetAt against an index past
      // the end.
      equal = column < cells.GetSize() && CRT::EqualsNoCase(cells.GetAt(column), text);
    }
    if (equal) {
      setCurrentIndex(i);
      return i;
    }
  }
  return -1;
}

// Rows are added after those already there, so selecting the first row picks an older one if the
// list was not empty.
void COMBOBOX::LoadHistory(const QString &prefix, const QString &keyPath) {
  REGKEY key(HKEY_CURRENT_USER, keyPath);
  for (int counter = 1; counter <= MAX_HISTORY; ++counter) {
    QString text;
    // The first missing number ends the history, so values behind a gap are not read. An empty
    // value is skipped without ending it.
    if (!key.ReadString(HistoryName(prefix, counter), text)) break;
    if (!text.isEmpty()) addItem(text);
  }
  if (count() > 0) setCurrentIndex(0);
}

// The edit text takes number 1, so it comes first when the history is loaded into an empty list.
// Rows A, B, C with B in the edit field are stored as B, A, C. An empty edit field writes nothing
// and leaves the stored history as it is.
void COMBOBOX::SaveHistory(const QString &prefix, const QString &keyPath) {
  const QString edit = currentText();
  if (edit.isEmpty()) return;
  REGKEY key(HKEY_CURRENT_USER, keyPath);
  int counter = 1;
  key.WriteString(HistoryName(prefix, counter), edit);
  for (int i = 0; i < count() && counter < MAX_HISTORY; ++i) {
    const QString text = itemText(i);
    // The counter moves only when a row is written, so skipped rows leave no gap for LoadHistory
    // to stop at. The comparison is case-sensitive: "abc" and "ABC" are both kept.
    if (!text.isEmpty() && text != edit) key.WriteString(HistoryName(prefix, ++counter), text);
  }
}

// Returns how many strings were added, not the number of rows in the list.
int COMBOBOX::AddStrings(const STRING_ARRAY &strings) {
  for (const QString &s : strings) addItem(s);
  return int(strings.GetSize());
}

int COMBOBOX::AddString(const QString &text) {
  addItem(text);
  return count() - 1;
}

// Searches in the same order as SelectString but compares whole texts and leaves the selection
// alone.
int COMBOBOX::FindStringExact(int startAfter, const QString &text) const {
  const int n = count();
  const int first = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (first + k) % n;
    if (CRT::EqualsNoCase(itemText(i), text)) return i;
  }
  return CB_ERR;
}

int COMBOBOX::SetCurSel(int index) {
  // Here -1 is a valid request to clear the selection. Any other index outside the list clears it
  // too, and both cases return -1.
  if (index < -1 || index >= count()) {
    setCurrentIndex(-1);
    return CB_ERR;
  }
  setCurrentIndex(index);
  return index;
}

// ---------------------------------------------------------------------------------------------

COMBOBOX_WITH_COLUMNS_EDIT::COMBOBOX_WITH_COLUMNS_EDIT(QWidget *parent) : EDIT_WITH_OVERTYPE(parent) {
  // A row chosen from the list arrives whole; the field shows its first cell only.
  connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    // setText raises textChanged again, but the shortened text has no TAB, so the second call
    // stops here. "Total\t12" becomes "Total".
    if (tab >= 0) setText(text.left(tab));
  });
}

COMBOBOX_WITH_COLUMNS::COMBOBOX_WITH_COLUMNS(QWidget *parent) : COMBOBOX(parent) {
  setItemDelegate(new COLUMN_DELEGATE(this));
}

COMBOBOX_WITH_COLUMNS::~COMBOBOX_WITH_COLUMNS() = default;

void COMBOBOX_WITH_COLUMNS::SubclassEdit() {
  // Does nothing for a plain drop-down list or when the field is already in place. m_Edit is a
  // QPointer, so it turns null when Qt deletes the field, and a later switch back to editable
  // creates a new one.
  if (!isEditable() || (m_Edit && lineEdit() == m_Edit)) return;
  m_Edit = new COMBOBOX_WITH_COLUMNS_EDIT(this);
  setLineEdit(m_Edit);
  // Cleared after setLineEdit, which can give the new field a default completer.
  setCompleter(nullptr);
}

void COMBOBOX_WITH_COLUMNS::SetEditable(bool editable) {
  // The base call goes first because SubclassEdit acts only on a combo that is already editable.
  COMBOBOX::SetEditable(editable);
  SubclassEdit();
}

// Widths become left edges by adding them up from 3: SetColumns(2, 100, 'L', 100, 'R') puts the
// columns at 3 and 103. The last width moves no edge, since LayoutCells lets the last column run
// to the end of the item.
void COMBOBOX_WITH_COLUMNS::SetColumnList(int count, std::initializer_list<int> values) {
  m_Columns.clear();
  const std::vector<int> v(values);
  // Only as many columns as there are width and alignment pairs.
  const int n = std::min<int>(count, int(v.size() / 2));
  int next = 3;
  for (int k = 0; k < n; ++k) {
    COLUMN_DATA column;
    column.Position = next;
    column.Alignment = char(v[size_t(2 * k + 1)]);
    next += v[size_t(2 * k)];
    m_Columns.append(column);
  }
  SubclassEdit();
  // Measured from the font in force now, so the font should be set before the columns. The list is
  // then laid out again because the delegate's size hint has changed.
  m_ItemHeight = QFontMetrics(font()).height();
  view()->doItemsLayout();
}

// Gives each column the width of its widest cell plus CELL_PADDING. Texts of 40 and 60 pixels make
// widths of 52 and 72 and, from a first position of 3, a second of 55; the list then gets 55 + 72
// plus the drop allowance.
void COMBOBOX_WITH_COLUMNS::AutoSizeColumns() {
  if (count() == 0) return;
  const QFontMetrics metrics(font());
  // Starts with one entry for each known column and grows with the longest row. m_Columns is
  // filled up to match, so both lists have the same length when positions are worked out; the
  // added columns are left-aligned.
  QList<int> widths(m_Columns.size(), 0);
  STRING_ARRAY cells;
  for (int i = 0; i < count(); ++i) {
    SplitText(itemText(i), QLatin1Char('\t'), cells, true, false);
    while (widths.size() < cells.GetSize()) widths.append(0);
    for (qsizetype c = 0; c < cells.GetSize(); ++c) {
      widths[c] = std::max(widths[c], metrics.horizontalAdvance(cells.GetAt(c)) + CELL_PADDING);
    }
  }
  while (m_Columns.size() < widths.size()) m_Columns.append(COLUMN_DATA());
  // Starts at 1 because the first column keeps its position and the others follow from it. A
  // column without any cells has width 0.
  for (qsizetype c = 1; c < m_Columns.size(); ++c) {
    m_Columns[c].Position = m_Columns[c - 1].Position + widths[c - 1];
  }
  if (m_Columns.isEmpty()) return;
  SetComboDroppedWidth(this, m_Columns.back().Position + widths.back() + ComboDropAllowance(this));
}

// Measures only what follows the start of the last column, since earlier columns have fixed
// places. A last column at 103 with 50 pixels of text needs 103 + 50 + 3 = 156 before the
// allowance. If every row is too short the width stays unchanged.
void COMBOBOX_WITH_COLUMNS::AutoSizeDropWidth() {
  const QFontMetrics metrics(font());
  int largest = 0;
  for (int i = 0; i < count(); ++i) {
    const QString text = itemText(i);
    int width = 0;
    if (m_Columns.isEmpty()) {
      width = metrics.horizontalAdvance(text);
    } else {
      // The last column starts after count - 1 TABs; a row with fewer TABs counts nothing.
      qsizetype at = 0;
      bool found = true;
      for (qsizetype c = 1; c < m_Columns.size() && found; ++c) {
        const qsizetype tab = text.indexOf(QLatin1Char('\t'), at);
        found = tab >= 0;
        // Steps past the TAB to the next cell. After a failed search the value is not used,
        // because found ends the loop and skips the measuring.
        at = tab + 1;
      }
      if (found) {
        width = m_Columns.back().Position + metrics.horizontalAdvance(text.mid(at)) + 3;
      }
    }
    largest = std::max(largest, width);
  }
  if (largest >= 1) SetComboDroppedWidth(this, largest + ComboDropAllowance(this));
}

COMBOBOX_WITH_COLUMNS &COMBOBOX_WITH_COLUMNS::CopyFrom(const COMBOBOX_WITH_COLUMNS &other) {
  // This list is emptied before the other is read, so the two must be different combos. The
  // selection, the dropped width and the auto-size switch are not copied.
  ResetContent();
  for (int i = 0; i < other.count(); ++i) {
    insertItem(i, other.itemText(i));
    // Follows the insertion because SetItemData refuses a row that does not exist yet.
    SetItemData(i, other.GetItemData(i));
  }
  m_ItemHeight = other.m_ItemHeight;
  m_Columns = other.m_Columns;
  return *this;
}

COMBOBOX_WITH_COLUMNS::ITEM_COLOURS COMBOBOX_WITH_COLUMNS::ItemColours(bool enabled, bool selected,
                                                                       bool focused) {
  // The order of the tests matters: a selected row with focus keeps its highlight text and dotted
  // frame even when disabled, and only its ground turns to the button face. After that, disabled
  // goes before selected.
  if (selected && focused) return {enabled ? COLOR_HIGHLIGHT : COLOR_BTNFACE, COLOR_HIGHLIGHTTEXT, true};
  if (!enabled) return {COLOR_BTNFACE, COLOR_WINDOWTEXT, false};
  if (!selected) return {COLOR_WINDOW, COLOR_WINDOWTEXT, false};
  return {COLOR_INACTIVEBORDER, COLOR_WINDOWTEXT, false};
}

// For an item at 0 of width 200 with columns at 3 and 103, the first text runs from 5 to 101 and
// the second from 107 to 198, with a separator at 103. Cells beyond the known columns are left
// out, and so are columns the row has no cell for.
QList<COMBOBOX_WITH_COLUMNS::CELL> COMBOBOX_WITH_COLUMNS::LayoutCells(const QRect &item, int cellCount,
                                                                      int offset) const {
  QList<CELL> cells;
  const int itemRight = item.left() + item.width();
  const int n = std::min<int>(cellCount, int(m_Columns.size()));
  for (int c = 0; c < n; ++c) {
    const int x = item.left() + m_Columns[c].Position - offset;
    int left = x;
    const bool last = c + 1 == m_Columns.size();
    int right = (last ? itemRight : item.left() + m_Columns[c + 1].Position) - offset;
    // Columns scrolled wholly out of the item are dropped, so a cell's place in the result may
    // differ from its column number; Column keeps the real one.
    if (right < item.left() || left >= itemRight) continue;
    left += c == 0 ? CELL_MARGIN : 2 * CELL_MARGIN;
    right -= CELL_MARGIN;
    CELL cell;
    cell.Column = c;
    // A column narrower than its margins would give a negative width, so it is held at 0.
    cell.TextRect = QRect(left, item.top(), std::max(0, right - left), item.height());
    cell.Separator = c > 0;
    cell.SeparatorX = x;
    cells.append(cell);
  }
  return cells;
}

void COMBOBOX_WITH_COLUMNS::DrawItem(QPainter &painter, const QRect &item, int index, bool selected,
                                     bool focused, int offset) const {
  painter.save();
  // The combo's own palette: the scheme of the dialog it stands in, also in the dropped list,
  // whose window may carry another one.
  const ITEM_COLOURS colours = ItemColours(isEnabled(), selected, focused);
  const QColor background = SYS_COLOURS::SysQColour(colours.Background, this);
  const QColor text = SYS_COLOURS::SysQColour(colours.Text, this);
  painter.fillRect(item, background);
  if (colours.DottedFrame) {
    painter.setPen(QPen(text, 1, Qt::DotLine));
    // A one-pixel outline reaches one pixel past the rectangle's size, so it is drawn one smaller
    // to stay inside the row.
    painter.drawRect(item.adjusted(0, 0, -1, -1));
  }
  // With -1, when nothing is selected, only the ground and a possible frame are drawn.
  if (index >= 0 && index < count()) {
    STRING_ARRAY cells;
    SplitText(itemText(index), QLatin1Char('\t'), cells, false, false);
    const QFontMetrics metrics(font());
    // The shadow colour, unless it would vanish on the row (a dark palette's shadow on its
    // dark fields).
    const QPen separator(
        SYS_COLOURS::VisibleLine(SYS_COLOURS::SysQColour(COLOR_BTNSHADOW, this), text, background), 1);
    for (const CELL &cell : LayoutCells(item, int(cells.GetSize()), offset)) {
      const char a = m_Columns[cell.Column].Alignment;
      // Centred in the row: a row or selection field taller than the text keeps it in the
      // middle, as the other fields of the dialog show theirs.
      const Qt::Alignment align = (a == 'R'   ? Qt::AlignRight
                                   : a == 'C' ? Qt::AlignHCenter
                                              : Qt::AlignLeft) |
                                  Qt::AlignVCenter;
      // Set again for every cell because the separator of the cell before may have changed the
      // pen.
      painter.setPen(text);
      painter.drawText(cell.TextRect, align,
                       metrics.elidedText(cells.GetAt(cell.Column), Qt::ElideRight, cell.TextRect.width()));
      if (cell.Separator) {
        painter.setPen(separator);
        painter.drawLine(cell.SeparatorX, item.top(), cell.SeparatorX, item.bottom());
      }
    }
  }
  painter.restore();
}

void COMBOBOX_WITH_COLUMNS::OnDropDown() {
  if (m_AutoSizeOnDrop) AutoSizeColumns();
  m_JustDropped = true;
}

void COMBOBOX_WITH_COLUMNS::showPopup() {
  // Runs before the base class opens the list, so that new column positions and the new minimum
  // width are in place when it is sized.
  OnDropDown();
  // The platform keeps the dropped list on the screen itself, so nothing is moved here.
  m_JustDropped = false;
  COMBOBOX::showPopup();
}

void COMBOBOX_WITH_COLUMNS::paintEvent(QPaintEvent *event) {
  // An editable combo shows its text through the edit field, which keeps the first cell only, so
  // no columns are drawn there.
  if (isEditable() || m_Columns.isEmpty()) {
    COMBOBOX::paintEvent(event);
    return;
  }
  // A drop-down list shows the chosen row in columns in its selection field.
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // Text and icon are emptied so that the style draws just the frame and arrow, and the raw row
  // with its TABs cannot show under the columns.
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // Focus serves as the selected state too, so the field is highlighted only while it has the
  // focus. The offset is 0 because the field does not scroll.
  DrawItem(painter, field, currentIndex(), hasFocus(), hasFocus(), 0);
}
