/*
 * Answers text lookups from a hash built on the first call. Table registers the resources, reads
 * the file and lets Parse hand over each id with its unescaped text; later lookups only read the
 * hash.
 */
#include "foundation/string_table.h"

#include <QFile>
#include <QHash>
#include <functional>

// The table lives in the foundation library's own .qrc; a static library's resources must be
// registered by hand, once, from outside any namespace.
static void InitStringResources() { Q_INIT_RESOURCE(strings); }

namespace STRING_TABLE {
namespace {

QString Unescape(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A backslash that ends the text has nothing to escape and is kept.
    if (c != u'\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    // Stepping past the escaped character keeps it from being read again: two backslashes and an n
    // give one backslash and an n, not a line break.
    const QChar next = text[++i];
    if (next == u'n')
      out += u'\n';
    else if (next == u't')
      out += u'\t';
    else if (next == u'r')
      out += u'\r';
    else
      out += next;  // "\\" and any other escaped character stand for themselves
  }
  return out;
}

const QHash<int, QString> &Table() {
  static const QHash<int, QString> table = [] {
    InitStringResources();
    QHash<int, QString> t;
    QFile file(QStringLiteral(":/strings/string_table.txt"));
    if (file.open(QIODevice::ReadOnly)) {
      // When an id occurs twice, the later line replaces the earlier. If the file cannot be
      // opened, the table stays empty.
      Parse(file.readAll(), [&t](int id, const QString &text) { t.insert(id, text); });
    }
    return t;
  }();
  return table;
}

}  // namespace

void Parse(const QByteArray &utf8, const std::function<void(int, const QString &)> &take) {
  const QString text = QString::fromUtf8(utf8);
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const qsizetype tab = line.indexOf(u'\t');
    // Only the first tab separates; later ones stay in the text.
    if (tab <= 0) continue;
    bool ok = false;
    const int id = line.left(tab).toInt(&ok);
    if (!ok || id < 0) continue;
    take(id, Unescape(line.mid(tab + 1)));
  }
}

}  // namespace STRING_TABLE

QString LoadString(int id) { return STRING_TABLE::Table().value(id); }

bool HasString(int id) { return STRING_TABLE::Table().contains(id); }
