#pragma once
// FORM_ARGS: the arguments of one form statement, cut at ',' and trimmed. A statement that reads
// more arguments than were given gets the last given one again for each missing one (the
// tokenizer keeps its last token); Has tells the statements with optional arguments what was
// given. Made per statement by FORM; one thread.
#include <QString>
#include <QStringList>

#include "foundation/cruntime.h"
#include "foundation/strtok.h"
#include "foundation/strutil.h"

class FORM_ARGS {
 public:
  explicit FORM_ARGS(const QString &value) {
    for (STRTOK tok(value, u","); !tok.IsEnd(); tok.Next()) Items << TrimSpaceView(tok.GetToken()).toString();
  }
  QString operator[](qsizetype index) const {
    if (Items.isEmpty()) return QString();
    return index < Items.size() ? Items[index] : Items.back();
  }
  bool Has(qsizetype index) const { return index < Items.size(); }

 private:
  QStringList Items;
};

// A statement keyword compared ignoring ASCII case (the length first: this runs for every
// statement against every keyword).
inline bool IsKeyword(QStringView key, QStringView keyword) {
  return key.size() == keyword.size() && CRT::CompareNoCase(key, keyword) == 0;
}
