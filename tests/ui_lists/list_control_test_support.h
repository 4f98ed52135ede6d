#pragma once
// Helpers of the list control tests: a locale for the duration of a test, and reading a column.
#include <QLocale>
#include <QStringList>

#include "foundation/locale_numbers.h"
#include "ui/lists/list_control.h"

namespace LIST_TEST {

// The user's locale (dates, separators) for the life of the object; C and '.', ',' afterwards.
class LOCALE_GUARD {
 public:
  explicit LOCALE_GUARD(const char *name) {
    const QLocale locale{QString::fromLatin1(name)};
    QLocale::setDefault(locale);
    SetDecimalSeparator(0, locale);
    SetThousandsSeparator(0, locale);
  }
  ~LOCALE_GUARD() {
    QLocale::setDefault(QLocale::c());
    SetDecimalSeparator(u'.');
    SetThousandsSeparator(u',');
  }
  LOCALE_GUARD(const LOCALE_GUARD &) = delete;
  LOCALE_GUARD &operator=(const LOCALE_GUARD &) = delete;
};

inline QStringList ColumnTexts(const LIST_CONTROL &list, int column) {
  QStringList texts;
  for (int row = 0; row < list.GetItemCount(); ++row) texts << list.GetItemText(row, column);
  return texts;
}

inline void AddRows(LIST_CONTROL &list, const QStringList &rows) {
  for (const QString &row : rows) list.AddRow(row);
}

}  // namespace LIST_TEST
