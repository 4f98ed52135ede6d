/*
 * Turns the torques or angles of a statistics key into a bar chart of class frequencies. The
 * document copies the key and builds its title when it opens. Whenever a chart is wanted, the view
 * fetches the readings through GetValues, has them counted into classes and combines the result
 * with the key's head data; no classes are kept between charts.
 */
#include "views/histogram_view.h"

#include <QChart>
#include <vector>

#include "foundation/app_services.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"

namespace {
constexpr int IDS_HISTOGRAM_TITLE = 353;
constexpr int IDS_NONE = 317;
constexpr int IDS_ANGLE = 294;
}  // namespace

bool HISTOGRAM_DOC::OnOpenDocument(const DOCUMENT_KEY *) {
  const STATS_KEY *key = GetKeyValue<STATS_KEY>();
  if (!key) return false;
  Key = *key;
  SetTitle(WFormat(LoadString(IDS_HISTOGRAM_TITLE), Key.ToolSerial,
                   Key.WorkId.isEmpty() ? LoadString(IDS_NONE) : Key.WorkId));
  return true;
}

const STATS_KEY &HISTOGRAM_VIEW::Key() const {
  // Static because a reference is returned; a view without a histogram document then works on an
  // empty key.
  static const STATS_KEY none;
  const auto *doc = qobject_cast<const HISTOGRAM_DOC *>(GetDocument());
  return doc ? doc->GetStatsKey() : none;
}

void HISTOGRAM_VIEW::OnInitialUpdate() {
  HOURGLASS hourglass;
  GENERAL_GRAPH_VIEW2::OnInitialUpdate();
}

CHART_DESCRIPTION HISTOGRAM_VIEW::Describe(const QSize &size) const {
  const DOUBLE_ARRAY &values = GetValues();
  const HISTOGRAM_CLASSES classes =
      ComputeHistogramClasses(std::vector<double>(values.begin(), values.end()));
  const STATS_KEY &key = Key();
  return DescribeHistogram(classes, key.ToolSerial, key.Date, key.WorkId, GetValueTitle(), size, this);
}

QChart *HISTOGRAM_VIEW::MakeChart(const QSize &size, CHART_TIPS *) {
  // The caller's tips object is left untouched, since the chart is built without one.
  return BuildChart(Describe(size), nullptr);
}

QString HISTOGRAM_ANGLE_VIEW::GetValueTitle() const {
  return LoadString(IDS_ANGLE) + QStringLiteral(" (\u00B0)");
}
