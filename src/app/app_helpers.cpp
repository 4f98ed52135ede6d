/*
 * Wraps the string table, number formats, source paths and flat buttons in small free functions
 * that keep no state of their own; department words are put in only while an APP object exists.
 */
#include "app/app_helpers.h"

#include <QImage>

#include "app/app.h"
#include "app/app_images.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "ui/controls/flat_button.h"

QString LoadDeptString(int id) {
  const QString text = LoadString(id);
  const APP *app = APP::Get();
  return app ? app->ReplaceDeptWords(text) : text;
}

// The doubled percent sign comes out as one, so a value that asks for 2 decimals gives "%.2lf".
QString GetDecimalFormatForValue(double value) { return WFormat("%%.%dlf", GetDecimalsForValue(value)); }

QString FormatSourceLocation(const QString &path, int line) {
  // Paths of either platform: the name follows the last separator.
  const qsizetype cut = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
  // Without a separator cut is -1 and mid(0) keeps the whole text; "src/app/app.cpp" with 12 gives
  // "app.cpp:12".
  return WFormat("%s:%d", path.mid(cut + 1), line);
}

bool HandleAppUrl(const QString &, void *, bool *isTemplate) {
  if (isTemplate) *isTemplate = false;
  return false;
}

void SetUpFlatButton(FLAT_BUTTON &button, const QString &tip, int imageId) {
  if (!tip.isEmpty()) button.SetTooltipText(tip);
  button.SetHandCursor();
  if (imageId == 0) return;
  // The program's own pictures first, then images shipped as resources named by their id.
  QImage icon = DrawIconImage(imageId, 16);
  if (icon.isNull()) icon = QImage(QStringLiteral(":/icons/%1.png").arg(imageId));
  if (!icon.isNull()) {
    button.SetIcon(icon);
  } else {
    button.LoadBitmaps(QStringLiteral(":/bitmaps/%1.png").arg(imageId));
  }
}
