/*
 * Runs a page through Python's HTML parser and hands back its title and rows, so tests compare
 * what a reader of the page sees rather than its markup. Parse sends the bytes to a small script
 * and turns the JSON it prints into a PAGE; Texts then strips a row down to its strings for
 * comparing.
 */
#pragma once
// Reading our HTML with python3's html.parser: every table row as its cells' texts, with the
// background colour of each cell's style; the page title.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <vector>

#include "support/test_env.h"

namespace HTML_ORACLE {

struct CELL {
  QString Tag, Text, Colour;
};
struct PAGE {
  QString Title;
  std::vector<std::vector<CELL>> Rows;
};

inline PAGE Parse(const QByteArray &html) {
  // A nested table's first cell replaces the outer cell being read, so the outer row stays in the
  // list but empty. Text may arrive in pieces and is appended, and utf-8-sig drops a leading byte
  // order mark.
  static const QString script = QStringLiteral(R"PY(
import sys, json, re
from html.parser import HTMLParser
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell, self.title, self.in_title = [], None, '', False
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'tr': self.rows.append([])
        elif tag in ('td', 'th'):
            m = re.search(r'background-color:(#[0-9A-Fa-f]{6})', a.get('style') or '')
            self.cell = [tag, '', m.group(1) if m else '']
        elif tag == 'title': self.in_title = True
    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self.cell is not None:
            self.rows[-1].append(self.cell); self.cell = None
        elif tag == 'title': self.in_title = False
    def handle_data(self, data):
        if self.cell is not None: self.cell[1] += data
        elif self.in_title: self.title += data
p = P()
p.feed(sys.stdin.buffer.read().decode('utf-8-sig'))
print(json.dumps({'title': p.title, 'rows': p.rows}))
)PY");
  // Starting at -1 makes a tool that never ran fail the check below.
  int exitCode = -1;
  const QByteArray out =
      TEST_ENV::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script}, &exitCode, html);
  // EXPECT, since ASSERT cannot return from a function with a result; bad output then yields an
  // empty page.
  EXPECT_EQ(exitCode, 0);
  PAGE page;
  const QJsonObject object = QJsonDocument::fromJson(out).object();
  page.Title = object.value(QStringLiteral("title")).toString();
  for (const QJsonValue &row : object.value(QStringLiteral("rows")).toArray()) {
    std::vector<CELL> cells;
    for (const QJsonValue &cell : row.toArray()) {
      const QJsonArray c = cell.toArray();
      // Upper case lets colours compare whatever case the page wrote.
      cells.push_back({c[0].toString(), c[1].toString(), c[2].toString().toUpper()});
    }
    page.Rows.push_back(cells);
  }
  return page;
}

inline QStringList Texts(const std::vector<CELL> &cells) {
  QStringList texts;
  for (const CELL &cell : cells) texts << cell.Text;
  return texts;
}

}  // namespace HTML_ORACLE
