/*
 * Writes the readings of a key into an HTML file, shows it, and opens the histograms for the same
 * key. The page is built from boxes, each opened and closed by a pair of helpers, with the torques
 * first and the angles only if there are any. Writing the page also sets the flag that enables the
 * angle histogram, so that command stays off until a page has been written.
 */
#include "views/statistics_page.h"

#include "foundation/app_services.h"
#include "foundation/dates.h"
#include "foundation/string_table.h"
#include "foundation/strutil.h"
#include "foundation/wformat.h"
#include "ui/controls/sys_colours.h"
#include "ui/lists/html_file.h"
#include "ui/lists/reading_statistics.h"
#include "views/data_view_windows.h"

namespace {

constexpr int IDS_STATISTICS_TITLE = 300;
constexpr int IDS_TORQUE_VALUES = 301;
constexpr int IDS_WORK_ID = 316;
constexpr int IDS_NONE = 317;
constexpr int IDS_TOOL_SERIAL = 377;
constexpr int IDS_DATE = 378;
constexpr int IDS_TORQUE = 422;
constexpr int IDS_ANGLE_VALUES = 423;
constexpr int IDS_STATISTICS_FOR = 424;
constexpr int IDS_ANGLE = 294;

QString WorkIdOrNone(const QString &workId) { return workId.isEmpty() ? LoadString(IDS_NONE) : workId; }

// The grooved frame of one box and its two-column table.
void BeginBox(HTML_FILE &file) {
  // A COLORREF keeps red in its lowest byte while HTML wants red first, so the bytes are taken
  // from the bottom up: 0x00C8D0D4 becomes #D4D0C8.
  const COLORREF face = SYS_COLOURS::GetSysColour(COLOR_3DFACE);
  file.Write(
      QString::asprintf("<table border=2 style=\"border-style:groove\"><tr><td bordercolor=#%02X%02X%02X>\n",
                        unsigned(face & 0xFF), unsigned((face >> 8) & 0xFF), unsigned((face >> 16) & 0xFF)));
  file.BeginTable({{250, 'r'}, {250, 'l'}});
}

// Closes the inner table before the frame, the reverse of BeginBox; the last argument is markup
// placed behind the box.
void EndBox(HTML_FILE &file, const char *after) {
  file.EndTable();
  file.Write(QStringLiteral("</td></tr></table>") + QLatin1String(after));
}

QString Row(int labelId, const QString &value) {
  // Both texts go in with one arg call, so a %2 inside the label is not mistaken for a
  // placeholder. The value is inserted as markup, so free text must be escaped by the caller.
  return QStringLiteral("<tr><td>%1 :</td><td>%2</td></tr>\n").arg(LoadString(labelId), value);
}

}  // namespace

bool STATS_DOC::OnOpenDocument(const DOCUMENT_KEY *) {
  const STATS_KEY *key = GetKeyValue<STATS_KEY>();
  if (!key) return false;
  Key = *key;
  SetTitle(WFormat(LoadString(IDS_STATISTICS_TITLE), Key.ToolSerial, WorkIdOrNone(Key.WorkId)));
  return true;
}

const STATS_KEY *STATS_VIEW::Key() const {
  const auto *doc = qobject_cast<const STATS_DOC *>(GetDocument());
  return doc ? &doc->GetStatsKey() : nullptr;
}

void STATS_VIEW::OnInitialUpdate() {
  HOURGLASS hourglass;
  GENERAL_HTML_VIEW::OnInitialUpdate();
  // The file has to be written and closed before the view navigates to it.
  WritePage();
  NavigateToFile();
}

void STATS_VIEW::WritePage() {
  const STATS_KEY *key = Key();
  if (!key) return;
  HTML_FILE file;
  // When the file cannot be opened, the angle flag keeps its earlier value.
  if (!file.Open(GetPageFileName(), key->ToolSerial, false)) return;
  BeginBox(file);
  file.Write(QStringLiteral("<tr><td colspan=2 align=center><b>%1</b></td></tr>\n")
                 .arg(LoadString(IDS_STATISTICS_FOR)));
  file.Write(Row(IDS_TOOL_SERIAL, EscapeHtml(key->ToolSerial)) +
             Row(IDS_WORK_ID, EscapeHtml(WorkIdOrNone(key->WorkId))) +
             Row(IDS_DATE, CTimeToShortDateString(key->Date, true, false)));
  EndBox(file, "<br/>");
  BeginBox(file);
  WriteStatisticsSection(IDS_TORQUE, IDS_TORQUE_VALUES, file, key->Torques, key->Units, key->Target,
                         key->UpperLimit, key->LowerLimit, true);
  EndBox(file, "</br>");
  // One angle other than zero is enough: 0, 0, 12.5 gives an angle box, while 0, 0 or an empty
  // array gives none.
  HasAnglesFlag = std::any_of(key->Angles.begin(), key->Angles.end(), [](double a) { return !(a == 0); });
  if (HasAnglesFlag) {
    BeginBox(file);
    WriteStatisticsSection(IDS_ANGLE, IDS_ANGLE_VALUES, file, key->Angles, QString(), key->AngleTarget,
                           key->AngleUpperLimit, key->AngleLowerLimit, false);
    EndBox(file, "");
  }
  file.Close();
}

bool STATS_VIEW::OnCommand(int id) {
  if (id != ID_VIEW_HISTOGRAM_TORQUE && id != ID_VIEW_HISTOGRAM_ANGLE)
    return GENERAL_HTML_VIEW::OnCommand(id);
  const STATS_KEY *key = Key();
  // An angle command without angles does nothing but still counts as handled. The histogram
  // document uses the same key record type, so this page's key can be handed over as it is.
  if (key && (id == ID_VIEW_HISTOGRAM_TORQUE || HasAnglesFlag))
    DATA_VIEW_WINDOWS::Open(id == ID_VIEW_HISTOGRAM_TORQUE ? DATA_VIEW_WINDOW::TORQUE_HISTOGRAM
                                                           : DATA_VIEW_WINDOW::ANGLE_HISTOGRAM,
                            STATS_DOC::KEY(*key), false);
  return true;
}

bool STATS_VIEW::OnUpdateCommand(COMMAND_UI &ui) {
  if (ui.Id == ID_VIEW_HISTOGRAM_TORQUE) {
    ui.Enable(true);
    return true;
  }
  if (ui.Id == ID_VIEW_HISTOGRAM_ANGLE) {
    ui.Enable(HasAnglesFlag);
    return true;
  }
  return GENERAL_HTML_VIEW::OnUpdateCommand(ui);
}
