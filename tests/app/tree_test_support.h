#pragma once
// Shared pieces of the tree tests: the application database on both backends with an APP made
// (not started) for the department words, the tree as an indented text dump, and local day texts.
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <memory>
#include <ostream>

#include "app/app.h"
#include "app/tree_control_with_drag.h"
#include "foundation/clock.h"
#include "foundation/dates.h"
#include "support/app_db_fixture.h"

// Readable failures of text comparisons.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class TreeDbTest : public DB_TEST::AppDbTest {
 protected:
  void SetUp() override {
    AppDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    App = std::make_unique<APP>();
    App->ChooseEdition();
    Db = std::make_unique<POOLED_CONNECTION>();
  }
  void TearDown() override {
    Db.reset();
    App.reset();
    CLOCK::ClearFake();
    AppDbTest::TearDown();
  }
  DATABASE &D() { return **Db; }
  std::unique_ptr<APP> App;
  std::unique_ptr<POOLED_CONNECTION> Db;
};

// One line per item: two blanks per level, the label, "[image]", and " grey" for a greyed item.
inline void DumpItem(const QTreeWidgetItem *item, int depth, QStringList &out) {
  out << QString(depth * 2, u' ') + item->text(0) +
             QStringLiteral(" [%1]").arg(TREE_CONTROL::GetItemImage(item)) +
             (TREE_CONTROL_WITH_DRAG::IsItemDisabled(item) ? QStringLiteral(" grey") : QString());
  for (int i = 0; i < item->childCount(); ++i) DumpItem(item->child(i), depth + 1, out);
}
inline QString Dump(const QTreeWidget *tree) {
  QStringList out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) DumpItem(tree->topLevelItem(i), 0, out);
  return out.join(u'\n');
}

// A day's label as the tree shows it (the local short date of its noon).
inline QString DayText(int y, int m, int d) {
  return TimeToShortDateString(MakeLocalTime(y, m, d, 12, 0, 0), false, false);
}
