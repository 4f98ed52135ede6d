// LIST_CONTROL: construction, the overridable defaults, the dialog services, columns and look.
// Rows, selection and sorting are in list_control_rows.cpp; the menu, copying, column sizes,
// layouts and paging in list_control_commands.cpp; finding and tips in list_control_find.cpp;
// groups in list_control_groups.cpp; printing in list_control_print.cpp.
#include "ui/lists/list_control.h"

#include <QContextMenuEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QtMath>

#include "foundation/app_services.h"
#include "foundation/strutil.h"
#include "ui/controls/sys_colours.h"
#include "ui/lists/header_ctrl.h"
#include "ui/lists/list_control_model.h"

namespace {

// Relative luminance (0..1) of a colour, as contrast ratings weigh the channels.
double Luminance(const QColor &c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); }

// The wanted text colour on a background, or black or white where it would not stand out.
QColor ReadableOn(const QColor &wanted, const QColor &background) {
  // Yellow (about 0.93) on white (1.0) differs by only 0.07 and becomes black; pure red (0.21) on
  // white differs by 0.79 and is kept.
  if (std::abs(Luminance(wanted) - Luminance(background)) >= 0.4) return wanted;
  return Luminance(background) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace

LIST_CONTROL::LIST_CONTROL(QWidget *parent) : QTreeView(parent), m_Model(new LIST_CONTROL_MODEL(this)) {
  m_Header = new LIST_HEADER_CONTROL(this);
  setHeader(m_Header);
  setModel(m_Model);
  // These settings turn the tree view into a flat list: no branch marks, no indentation, no
  // expanding. Uniform heights spare the view from measuring each row.
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setIndentation(0);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_Header->setStretchLastSection(false);
  m_Header->setSectionsClickable(true);
  // Qt's own arrow stays off because the sort direction is shown by the header images.
  m_Header->setSortIndicatorShown(false);
  // Lets a column shrink to width 0, which SetColumnWidth allows.
  m_Header->setMinimumSectionSize(0);
  connect(m_Header, &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
  // Has to follow setModel, which gives the view a new selection model; a connection made earlier
  // would stay with the old one.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &LIST_CONTROL::HandleSelectionChanged);
  InstallRowDelegate();
  ApplyStandardStyles();
}

LIST_CONTROL::~LIST_CONTROL() = default;

// ---- overridable defaults ----

int LIST_CONTROL::AddTotalsRow(const QString &text) { return AddRow(text, true, -1); }
void LIST_CONTROL::OnPainted() {}
void LIST_CONTROL::OnSelectionChanged() {}
int LIST_CONTROL::GetFixedColumnSort(int) const { return SORT_NOT_FIXED; }
int LIST_CONTROL::CompareRows(int, int, int) { return 0; }
int LIST_CONTROL::CompareTexts(int, QStringView, QStringView) { return 0; }
// A stored size of zero or less counts as not set and gives the default of 14; the text size below
// works the same way with 12.
int LIST_CONTROL::GetPrintTitleSize() const { return m_PrintTitleSize > 0 ? m_PrintTitleSize : 14; }
int LIST_CONTROL::GetPrintTextSize() const { return m_PrintTextSize > 0 ? m_PrintTextSize : 12; }
QString LIST_CONTROL::GetPrintJobName() const { return QStringLiteral("List Print"); }
QString LIST_CONTROL::GetPrintTitle() const { return QStringLiteral("List Print"); }
int LIST_CONTROL::GetPrintOrientation() const { return 1; }
void LIST_CONTROL::PrintAfterRows(int, WINPRINT &) {}
bool LIST_CONTROL::PrintMetric() const { return true; }
bool LIST_CONTROL::PrintEmptyColumns() const { return true; }
bool LIST_CONTROL::PrintGrid() const { return false; }
int LIST_CONTROL::GetPrintColumnPosition(int) const { return 0; }
QString LIST_CONTROL::GetCellText(int row, int column) const { return GetItemText(row, column); }
QString LIST_CONTROL::GetPrintColumnTitle(int, const QString &title) const { return title; }
QString LIST_CONTROL::GetColumnDescription(const QString &) const { return {}; }
int LIST_CONTROL::OnHeaderCustomDraw(LIST_HEADER_DRAW &) { return LIST_HEADER_DRAW::DO_DEFAULT; }
bool LIST_CONTROL::KeepColumnHidden(int) const { return true; }

void LIST_CONTROL::OnColumnClick(int column) {
  HOURGLASS wait;
  // The old column loses its image before m_SortColumn changes, as its index is not kept
  // afterwards.
  SetHeaderImage(m_SortColumn, -1);
  // A second click on the same column turns the order round; a click on another column starts
  // ascending.
  m_SortAscending = column == m_SortColumn ? !m_SortAscending : true;
  m_SortColumn = column;
  Sort();
}

void LIST_CONTROL::OnCustomDraw(int row, int column, LIST_CELL_STYLE &style) const {
  if (m_HasTotals && IsTotalsRow(row)) style.Font.setWeight(QFont::Bold);
  if (!m_RowColours.empty()) {
    // The colours repeat down the list: with three of them, row 7 takes index 1. Row colours take
    // precedence over the shading of the sort column, and the text colour is checked against each
    // of them.
    style.BackgroundColour = SYS_COLOURS::ToQColor(m_RowColours[size_t(row) % m_RowColours.size()]);
    style.TextColour =
        ReadableOn(SYS_COLOURS::SysQColour(COLOR_WINDOWTEXT, palette()), style.BackgroundColour);
  } else if (column == m_SelectedColumn) {
    // The sort column is shaded a little, as the marked column of a report list is.
    const QColor base = palette().color(QPalette::Base);
    // A light base gets slightly darker, white 255 going to about 240, and a dark base gets
    // lighter, so the shading suits both kinds of palette.
    style.BackgroundColour = Luminance(base) > 0.5 ? base.darker(106) : base.lighter(125);
  }
}

// Starts from the view's font and lets OnCustomDraw change the style, so the result includes
// whatever an override of that method sets.
LIST_CELL_STYLE LIST_CONTROL::CellStyle(int row, int column) const {
  LIST_CELL_STYLE style;
  style.Font = font();
  OnCustomDraw(row, column, style);
  return style;
}

// ---- LIST_CONTROL_SERVICES ----

void LIST_CONTROL::ApplyStandardStyles() {
  SetFullRowSelect();
  m_Header->setSectionsMovable(true);
  m_Header->setFirstSectionMovable(true);
  m_Header->setAttribute(Qt::WA_Hover, true);
  m_Header->SetUpTooltip(this);
}

void LIST_CONTROL::SetupStyles() { ApplyStandardStyles(); }

void LIST_CONTROL::SetFullRowSelect() {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
}

void LIST_CONTROL::SetHeaderImageList(int bitmapId, int imageWidth) {
  QList<QPixmap> images;
  // Rounded up to a whole number, so a screen ratio of 1.25 loads the bitmap for scale 2 and the
  // images are not enlarged from too few pixels.
  const int scale = std::max(1, qCeil(devicePixelRatioF()));
  const QImage bitmap = LoadHeaderBitmap(bitmapId, scale);
  if (!bitmap.isNull() && imageWidth > 0) {
    QImage masked = bitmap.convertToFormat(QImage::Format_ARGB32);
    // White pixels become transparent, so the header's own background shows through.
    const QImage white = bitmap.createMaskFromColor(qRgb(255, 255, 255), Qt::MaskOutColor);
    masked.setAlphaChannel(white);
    const int step = imageWidth * scale;
    // Cuts the strip into images of equal width. With a width of 16 at scale 2 the step is 32
    // pixels; a strip 70 wide gives two images and the last 6 pixels are left out.
    for (int x = 0; x + step <= masked.width(); x += step) {
      QPixmap image = QPixmap::fromImage(masked.copy(x, 0, step, masked.height()));
      image.setDevicePixelRatio(scale);
      images.append(image);
    }
  }
  m_Model->SetHeaderImages(images);
  // Image 0 stands for ascending and 1 for descending. This comes after the images are handed
  // over, because SetHeaderImage does nothing while there are none.
  SetHeaderImage(m_SortColumn, m_SortAscending ? 0 : 1);
}

int LIST_CONTROL::GetItemCount() const { return m_Model->RowCount(); }

int LIST_CONTROL::GetFirstSelected() const {
  const std::vector<int> rows = GetSelectedRows();
  return rows.empty() ? -1 : rows.front();
}

void LIST_CONTROL::SetRedraw(bool redraw) {
  setUpdatesEnabled(redraw);
  if (redraw) viewport()->update();
}

// ---- columns ----

void LIST_CONTROL::InsertColumns(const QString &titles) {
  // Splitting an empty string still gives one empty field, which would add a column without a
  // title.
  if (titles.isEmpty()) return;
  // A first character sets the alignment and is removed from the title: "Name\t\rPrice\t\aState"
  // gives Name on the left, Price on the right and State centred. Each column is appended at the
  // end with width 50.
  for (const QString &field : titles.split(QLatin1Char('\t'))) {
    int format = FORMAT_LEFT;
    QString title = field;
    if (title.startsWith(QLatin1Char('\r'))) {
      format = FORMAT_RIGHT;
      title.remove(0, 1);
    } else if (title.startsWith(QLatin1Char('\a'))) {
      format = FORMAT_CENTRE;
      title.remove(0, 1);
    }
    InsertColumn(GetColumnCount(), title, format, 50);
  }
}

int LIST_CONTROL::InsertColumn(int index, const QString &title, int format, int width) {
  const int at = m_Model->InsertColumn(index, LIST_COLUMN{title, format, -1});
  // Kinds move along only when the new column falls inside the list of kinds. Past its end no
  // entry is needed, since GetColumnSort reports SORT_NOT_FIXED there.
  if (at < int(m_Kinds.size()))
    m_Kinds.insert(m_Kinds.begin() + at, m_DetectKinds ? SORT_INTEGER : SORT_NOT_FIXED);
  // The header has a section for the column only after the model has inserted it, so the width is
  // set last.
  m_Header->resizeSection(at, width);
  return at;
}

int LIST_CONTROL::GetColumnCount() const { return m_Model->ColumnCount(); }

QString LIST_CONTROL::GetColumnTitle(int column) const {
  return m_Model->HasColumn(column) ? m_Model->Column(column).Title : QString();
}

void LIST_CONTROL::SetColumnTitle(int column, const QString &text) { m_Model->SetColumnTitle(column, text); }
void LIST_CONTROL::SetColumnFormat(int column, int format) { m_Model->SetColumnFormat(column, format); }

int LIST_CONTROL::GetColumnFormat(int column) const {
  return m_Model->HasColumn(column) ? m_Model->Column(column).Format : FORMAT_LEFT;
}

int LIST_CONTROL::GetColumnWidth(int column) const {
  return m_Model->HasColumn(column) ? m_Header->sectionSize(column) : 0;
}

void LIST_CONTROL::SetColumnWidth(int column, int width) {
  if (m_Model->HasColumn(column)) m_Header->resizeSection(column, std::max(0, width));
}

bool LIST_CONTROL::DeleteColumn(int column) {
  if (!m_Model->RemoveColumn(column)) return false;
  // The kinds may be fewer than the columns, hence the check. As for the sort index, with sort
  // column 3, deleting column 1 or column 3 leaves 2; deleting column 0 while it is the sort
  // column leaves 0.
  if (column < int(m_Kinds.size())) m_Kinds.erase(m_Kinds.begin() + column);
  // The sort stays on the same data: a removed sort column hands over to its left neighbour.
  if (column < m_SortColumn || (column == m_SortColumn && column != 0)) --m_SortColumn;
  // Runs after the sort index has been corrected, because the marked column is taken from it.
  if (m_SelectedColumn >= 0 && column <= m_SelectedColumn) UpdateSelectedColumn();
  return true;
}

void LIST_CONTROL::SetColumnSorts(const std::vector<int> *kinds) {
  // Given kinds are copied and switch detection off; a null pointer clears them and switches it on
  // again.
  if (kinds) {
    m_Kinds = *kinds;
    m_DetectKinds = false;
  } else {
    m_Kinds.clear();
    m_DetectKinds = true;
  }
}

void LIST_CONTROL::SetColumnSort(int column, int kind) {
  if (column < 0) return;
  // Setting column 4 when only two kinds exist adds entries 2 to 4, and the ones in between stay
  // SORT_NOT_FIXED.
  if (column >= int(m_Kinds.size())) m_Kinds.resize(size_t(column) + 1, SORT_NOT_FIXED);
  m_Kinds[size_t(column)] = kind;
}

int LIST_CONTROL::GetColumnSort(int column) const {
  return column >= 0 && column < int(m_Kinds.size()) ? m_Kinds[size_t(column)] : SORT_NOT_FIXED;
}

// ---- look ----

void LIST_CONTROL::SetRowColours(const std::vector<COLORREF> &colours) {
  m_RowColours = colours;
  // Row colours and a marked sort column exclude each other: setting colours removes the mark, and
  // clearing them works it out again.
  if (m_RowColours.empty())
    UpdateSelectedColumn();
  else
    m_SelectedColumn = -1;
  ApplyRowColourBackground();
  viewport()->update();
}

void LIST_CONTROL::ApplyRowColourBackground() {
  // The space below the last row takes the first row colour.
  if (m_RowColours.empty()) {
    // An empty palette drops the viewport's own colours, so it inherits those of its parent again.
    viewport()->setPalette(QPalette());
    return;
  }
  QPalette p = viewport()->palette();
  p.setColor(QPalette::Base, SYS_COLOURS::ToQColor(m_RowColours.front()));
  viewport()->setPalette(p);
}

void LIST_CONTROL::DisableSortHighlight() {
  // While this flag is off, UpdateSelectedColumn returns at once, so later sorting or column
  // changes do not bring the mark back.
  m_HighlightSortColumn = false;
  m_SelectedColumn = -1;
  viewport()->update();
}

void LIST_CONTROL::UpdateSelectedColumn() {
  if (!m_HighlightSortColumn || !m_RowColours.empty()) return;
  // An empty list, or a sort column that does not exist, leaves no column marked.
  m_SelectedColumn = GetItemCount() > 0 && m_Model->HasColumn(m_SortColumn) ? m_SortColumn : -1;
  viewport()->update();
}

void LIST_CONTROL::SetHeaderImage(int column, int image) {
  // Without images the request is dropped, not stored; SetHeaderImageList sets the sort column's
  // image itself once images arrive.
  if (m_Model->HeaderImageCount() == 0) return;
  m_Model->SetColumnImage(column, image);
}

int LIST_CONTROL::GetHeaderImage(int column) const {
  return m_Model->HasColumn(column) ? m_Model->Column(column).Image : -1;
}

void LIST_CONTROL::SetHeaderTips(const QString &tips) {
  m_HeaderTips.clear();
  if (tips.isEmpty()) return;
  // Tips belong to columns by position, and empty fields keep their place: "A\t\tB" gives column 0
  // the tip A, column 1 none and column 2 the tip B.
  for (const QString &tip : tips.split(QLatin1Char('\t'))) m_HeaderTips.append(TrimSpaceView(tip).toString());
}

QString LIST_CONTROL::GetHeaderTip(int column) const {
  return column >= 0 && column < m_HeaderTips.size() ? m_HeaderTips[column] : QString();
}

void LIST_CONTROL::SetCheckBoxes(bool on) { m_Model->SetCheckBoxes(on); }
bool LIST_CONTROL::HasCheckBoxes() const { return m_Model->HasCheckBoxes(); }

void LIST_CONTROL::SetSingleSelection(bool single) {
  setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}

// ---- events ----

void LIST_CONTROL::paintEvent(QPaintEvent *event) {
  QTreeView::paintEvent(event);
  // The flash is painted after the rows so that it lies on top of them. The painter ends with this
  // block, leaving the viewport free for a painter opened by the code notified below.
  if (m_FlashStep > 0) {
    QPainter painter(viewport());
    PaintFlash(painter);
  }
  static const QMetaMethod painted = QMetaMethod::fromSignal(&LIST_CONTROL::Painted);
  // OnPainted is called only when nothing is connected to the signal, so a connected receiver
  // takes the place of the override.
  if (isSignalConnected(painted))
    emit Painted();
  else
    OnPainted();
}

void LIST_CONTROL::contextMenuEvent(QContextMenuEvent *event) {
  ShowContextMenu(this, event->globalPos().x(), event->globalPos().y());
}

void LIST_CONTROL::changeEvent(QEvent *event) {
  // Replaces the date reader with a new one, so that nothing it held under the previous locale is
  // carried over.
  if (event->type() == QEvent::LocaleChange) m_DateReader = LIST_DATE_READER();
  QTreeView::changeEvent(event);
}
