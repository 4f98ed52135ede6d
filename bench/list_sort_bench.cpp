// The report list filled with 100,000 rows of five kinds of cell (words, codes with numbers,
// integers with thousands separators, dates with times, decimals) and sorted by each column, as a
// user clicking the headers would; beside it, the same cells sorted as plain QString rows by
// std::stable_sort on keys read before the clock starts. ZEP_BENCH_SMOKE=1 runs a tiny size.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <memory>
#include <random>

#include "foundation/locale_numbers.h"
#include "ui/lists/list_control.h"

namespace {

constexpr int COLUMNS = 5;

int RowCount() { return BENCH::Smoke() ? 300 : 100000; }

struct CELLS {
  std::vector<QStringList> Rows;
  QStringList Texts;  // the rows as the list takes them, TAB-separated
};

const CELLS &Cells() {
  static const CELLS cells = [] {
    CELLS c;
    std::mt19937 random(42);
    const char *words[] = {"wrench", "Driver", "clicker", "Dial", "gauge", "Beam", "slipper", "Screwdriver"};
    std::uniform_int_distribution<int> word(0, 7), code(1, 99999), step(1, 9);
    std::uniform_int_distribution<long long> integer(-5000000000LL, 5000000000LL);
    std::uniform_int_distribution<qint64> second(
        QDateTime(QDate(2019, 1, 1), QTime(0, 0)).toSecsSinceEpoch(),
        QDateTime(QDate(2025, 1, 1), QTime(0, 0)).toSecsSinceEpoch());
    std::uniform_real_distribution<double> decimal(-20000.0, 20000.0);
    for (int i = 0; i < RowCount(); ++i) {
      QStringList row;
      row << QString::fromLatin1(words[word(random)]) + QLatin1Char(' ') +
                 QString::fromLatin1(words[word(random)]);
      row << QStringLiteral("T%1-%2").arg(code(random)).arg(step(random));
      row << FormatInt64WithThousands(integer(random), true);
      row << QDateTime::fromSecsSinceEpoch(second(random)).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
      row << FormatDecimalWithThousands(decimal(random), 3, true);
      c.Texts << row.join(QLatin1Char('\t'));
      c.Rows.push_back(row);
    }
    return c;
  }();
  return cells;
}

std::unique_ptr<LIST_CONTROL> FilledList() {
  auto list = std::make_unique<LIST_CONTROL>();
  list->InsertColumns(QStringLiteral("Name\tCode\tCount\tTime\tTorque"));
  for (const QString &text : Cells().Texts) list->AddRow(text);
  return list;
}

void BM_ListFill(benchmark::State &state) {
  Cells();  // made before the clock starts
  for (auto _ : state) benchmark::DoNotOptimize(FilledList());
  state.SetItemsProcessed(state.iterations() * RowCount());
}

// A fresh list in adding order for every sort, so each one starts from the same shuffle.
void BM_ListSort(benchmark::State &state) {
  const int column = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<LIST_CONTROL> list = FilledList();
    state.ResumeTiming();
    list->SortBy(column, true);
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * RowCount());
}

struct PLAIN_ROW {
  QString Text;
  QString TextKey;
  qint64 IntegerKey = 0;
  double DecimalKey = 0;
};

// The baseline: the keys are read before the clock starts, then only std::stable_sort runs.
void BM_PlainSort(benchmark::State &state) {
  const int column = int(state.range(0));
  std::vector<PLAIN_ROW> prepared;
  for (size_t i = 0; i < Cells().Rows.size(); ++i) {
    const QStringList &cells = Cells().Rows[i];
    PLAIN_ROW r;
    r.Text = Cells().Texts[qsizetype(i)];
    r.TextKey = cells[column];
    if (column == 2) r.IntegerKey = QString(cells[2]).remove(QLatin1Char(',')).toLongLong();
    if (column == 3)
      r.IntegerKey = QDateTime::fromString(cells[3], QStringLiteral("dd/MM/yyyy HH:mm")).toSecsSinceEpoch();
    if (column == 4) r.DecimalKey = QString(cells[4]).remove(QLatin1Char(',')).toDouble();
    prepared.push_back(r);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<PLAIN_ROW> rows = prepared;
    state.ResumeTiming();
    std::stable_sort(rows.begin(), rows.end(), [column](const PLAIN_ROW &a, const PLAIN_ROW &b) {
      if (column == 2 || column == 3) return a.IntegerKey < b.IntegerKey;
      if (column == 4) return a.DecimalKey < b.DecimalKey;
      return a.TextKey.compare(b.TextKey, Qt::CaseInsensitive) < 0;
    });
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * RowCount());
}

BENCHMARK(BM_ListFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSort)->DenseRange(0, COLUMNS - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSort)->DenseRange(0, COLUMNS - 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const PRIVATE_HOME home;
  if (!home.IsValid()) return 1;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QLocale english(QStringLiteral("en_GB"));
  QLocale::setDefault(english);
  SetDecimalSeparator(0, english);
  SetThousandsSeparator(0, english);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
