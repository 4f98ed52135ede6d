/*
 * Lists the transducers from one query, draws the arrow titles of its header and runs the add,
 * modify and delete commands. ColumnTitles puts arrows into the titles only if HasSymbolFont
 * agrees, and the list later recognises such a title by its first character and paints it with the
 * symbol font. Fill stores each Id as item data, from which OnModify and OnDelete take the record
 * to work on. Both the titles and the cells are tab-separated and must keep the same order.
 */
#include "views/transducers_view.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>

#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/recordset.h"
#include "foundation/app_services.h"
#include "foundation/field_split.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/app_ui_services.h"
#include "ui/controls/msgbox_styles.h"
#include "ui/lists/general_view_services.h"
#include "views/register_view_services.h"
#include "views/transducer_dialog.h"

namespace {

enum : int {
  IDS_YES = 252,
  IDS_NO = 253,
  IDS_TRANSDUCERS = 256,
  IDS_TITLES = 259,
  IDS_DELETE_TRANSDUCERS = 260,
};

// ColumnTitles writes these characters and IsArrowTitle looks for them, so both sides have to use
// the same two.
constexpr char16_t kClockwise = 0x21BB;
constexpr char16_t kCounterClockwise = 0x21BA;

// The one replacement check shared by all windows. As a static inside a function it is created on
// first use, and it is empty until SetSymbolFontCheck fills it.
std::function<bool()> &SymbolFontCheck() {
  static std::function<bool()> check;
  return check;
}

QString Trimmed(double value) { return FormatDecimalTrimmed(value, GetDecimalsForValue(value), true, true); }

// Only the first character is tested, so an arrow further on in a title does not count.
bool IsArrowTitle(const QString &title) {
  return !title.isEmpty() && (title.front() == kClockwise || title.front() == kCounterClockwise);
}

}  // namespace

bool TRANSDUCERS_DOC::OnOpenDocument(const DOCUMENT_KEY *key) {
  SetTitle(LoadString(IDS_TRANSDUCERS));
  return GENERAL_DOC::OnOpenDocument(key);
}

int TRANSDUCERS_LIST::OnHeaderCustomDraw(LIST_HEADER_DRAW &draw) {
  // Other drawing stages, and calls without a painter, are left to the default drawing.
  if (draw.Stage != LIST_HEADER_DRAW::ITEM_PREPAINT || !draw.Painter) return LIST_HEADER_DRAW::DO_DEFAULT;
  QAbstractItemModel *m = model();
  const QString title = m ? m->headerData(draw.Item, Qt::Horizontal).toString() : QString();
  if (!IsArrowTitle(title)) return LIST_HEADER_DRAW::DO_DEFAULT;
  // The arrows need a font that has them; the header's own font may not.
  QHeaderView *h = header();
  QStyleOptionHeader option;
  // The default drawing is skipped for this item, so everything the style needs is gathered here:
  // state and palette from the header, alignment and icon from the model.
  option.initFrom(h);
  option.rect = draw.Rect;
  option.section = draw.Item;
  option.text = title;
  option.orientation = Qt::Horizontal;
  option.position = QStyleOptionHeader::Middle;
  const QVariant alignment = m->headerData(draw.Item, Qt::Horizontal, Qt::TextAlignmentRole);
  option.textAlignment =
      alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
  option.icon = qvariant_cast<QIcon>(m->headerData(draw.Item, Qt::Horizontal, Qt::DecorationRole));
  QFont font = APP_UI::SymbolFont();
  // QFontInfo gives the pixel size really in use. QFont's own pixelSize is -1 when the size was
  // set in points, so it could not be copied directly.
  font.setPixelSize(QFontInfo(h->font()).pixelSize());
  draw.Painter->setFont(font);
  h->style()->drawControl(QStyle::CE_Header, &option, draw.Painter, h);
  // Tells the caller that the title is already painted; otherwise the default drawing would go
  // over it in the header's font.
  return LIST_HEADER_DRAW::SKIP_DEFAULT;
}

TRANSDUCERS_VIEW::TRANSDUCERS_VIEW(UI_DOCUMENT *document, QWidget *parent)
    : REGISTER_VIEW(document, parent), List(new TRANSDUCERS_LIST(this)) {}

TRANSDUCERS_VIEW::~TRANSDUCERS_VIEW() = default;

bool TRANSDUCERS_VIEW::HasSymbolFont() {
  // A check that was set decides alone. Without one the font must have both arrows, so the header
  // never mixes one arrow with one plain title.
  if (SymbolFontCheck()) return SymbolFontCheck()();
  const QFontMetrics metrics(APP_UI::SymbolFont());
  return metrics.inFontUcs4(kClockwise) && metrics.inFontUcs4(kCounterClockwise);
}

void TRANSDUCERS_VIEW::SetSymbolFontCheck(std::function<bool()> check) {
  SymbolFontCheck() = std::move(check);
}

QString TRANSDUCERS_VIEW::ColumnTitles() {
  QString titles = LoadString(IDS_TITLES);
  if (!HasSymbolFont()) return titles;
  // Tokens count from 0, so 4 and 5 are the cells where Fill puts the positive and negative
  // sensitivities. The new titles hold no tab, so the second replacement still finds its column.
  titles = ReplaceNthToken(titles, u'\t', 4, QString(QChar(kClockwise)) + QStringLiteral(" mv/V"));
  return ReplaceNthToken(titles, u'\t', 5, QString(QChar(kCounterClockwise)) + QStringLiteral(" mv/V"));
}

void TRANSDUCERS_VIEW::OnInitialUpdate() {
  const HOURGLASS wait;
  GENERAL_VIEW::OnInitialUpdate();
  SetColumnsAndShow(ColumnTitles());
}

void TRANSDUCERS_VIEW::Fill() {
  POOLED_CONNECTION db;
  RECORDSET rs(*db, false);
  // If the query fails, no rows are added.
  if (!rs.OpenForwardOnly(
          QStringLiteral("select Id,Serial_Number,Model_Number,Capacity,Capacity_Units,Positive,"
                         "Negative,Supports_Angle_Measurement,Pulses_Per_Revolution,"
                         "Certificate_Number from transducers order by serial_number"),
          QStringLiteral("TRANSDUCERS-1")))
    return;
  const QString yes = LoadString(IDS_YES), no = LoadString(IDS_NO);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    int32_t id = 0, pulses = 0;
    QString serial, model, units, angle, certificate;
    double capacity = 0, positive = 0, negative = 0;
    // The ten targets follow the order of the select list.
    rs.ReadRow(10, &id, &serial, &model, &capacity, &units, &positive, &negative, &angle, &pulses,
               &certificate);
    const bool supportsAngle = angle.trimmed() == u"Y";
    // Without angle measurement the pulses cell is left empty: a record with "N" and 360 pulses
    // shows no count, though the database keeps it.
    if (!supportsAngle) pulses = 0;
    const int row = List->AddRow(WFormat("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s", serial, model,
                                         Trimmed(capacity), units, Trimmed(positive), Trimmed(negative),
                                         supportsAngle ? yes : no, FormatLongOrEmpty(pulses), certificate));
    // Ties the row to its record; the visible cells do not contain the Id.
    List->SetItemData(row, id);
  }
}

void TRANSDUCERS_VIEW::OnAdd() {
  TRANSDUCERS_DIALOG dialog(this, -1);
  if (RunRegisterDialog(&dialog) != QDialog::Accepted) return;
  Refresh();
  // The serial number is the first cell, and after OK the dialog holds it as it was saved, so the
  // new row can be found in the rebuilt list.
  SelectRowByFirstCell(dialog.SerialNumber);
}

void TRANSDUCERS_VIEW::OnModify() {
  const int row = List->GetFirstSelected();
  // Nothing happens when no row is selected.
  if (row < 0) return;
  TRANSDUCERS_DIALOG dialog(this, int32_t(List->GetItemData(row)));
  if (RunRegisterDialog(&dialog) == QDialog::Accepted) Refresh();
}

void TRANSDUCERS_VIEW::OnDelete() {
  if (APP_MESSAGE_BOX::Show(LoadString(IDS_DELETE_TRANSDUCERS), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;
  const HOURGLASS wait;
  bool deleted = false;
  // The rows are deleted from the database one by one while the list stays as it is, so the
  // remaining row numbers keep pointing at the right Ids. A failed delete does not stop the
  // others.
  for (const int row : List->GetSelectedRows()) {
    POOLED_CONNECTION db;
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "delete from transducers where id=" << List->GetItemData(row);
    if (db->Execute(q, QStringLiteral("TRANSDUCERS-3"))) deleted = true;
  }
  // When nothing was deleted, the list and the received transducers are left alone.
  if (!deleted) return;
  Refresh();
  RegisterViewServices().ClearReceivedTransducers();
}
