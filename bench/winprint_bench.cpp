// The table printer against plain drawing: a 5,000-row, 8-column table laid out in shrink mode
// and printed to PDF, and the same cells drawn with QPainter::drawText at fixed positions into a
// PDF. ZEP_BENCH_SMOKE=1 runs 50 rows.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "foundation/wformat.h"
#include "ui/lists/winprint_table.h"

namespace {

int Rows() { return BENCH::Smoke() ? 50 : 5000; }

// Built by the lambda on the first call and then shared by both benchmarks. Entry 0 is the header,
// so GetSize() is Rows() + 1: 51 entries for 50 rows.
const STRING_ARRAY &Table() {
  static STRING_ARRAY table = [] {
    STRING_ARRAY t;
    t.Add(QStringLiteral("Serial\tModel\t\rRated torque\tUnits\tDepartment\tRemarks\t\rReading\tDate"));
    // The values vary by remainders of i, so every run prints the same text. Row 4 has torque 9.00
    // and, since 4 % 9 is 4, the negative reading -2.924. Every 25th row, starting with row 0, has
    // "\b" before its serial. The day stays within 1 to 28, which exists in every month.
    for (int i = 0; i < Rows(); ++i)
      t.Add(
          WFormat("%sSN-%06d\tQX-%d\t%.2f\tN\u00b7m\tWorkshop north hall %d\tChecked against tester %d, case "
                  "%d ok, seal intact, label renewed, ratchet serviced after repair of the drive square, "
                  "next check due in twelve months by the lab\t%.3f\t2026-%02d-%02d",
                  i % 25 == 0 ? "\b" : "", i, 100 + i % 900, 5.0 + i % 300, i % 12, i % 7, i % 40,
                  (i % 9 == 4 ? -1 : 1) * (i % 1000) * 0.731, 1 + i % 12, 1 + i % 28));
    return t;
  }();
  return table;
}

// The directory lasts until the process ends, so a file can still be measured after its benchmark
// loop. Each iteration writes to the same name again.
QString OutputPath(const char *name) {
  static QTemporaryDir dir;
  return dir.path() + QLatin1Char('/') + QLatin1String(name);
}

std::unique_ptr<QPrinter> PdfPrinter(const QString &path) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setPageOrientation(QPageLayout::Landscape);
  return printer;
}

void BM_TableShrinkToPdf(benchmark::State &state) {
  int pages = 0, size = 0;
  for (auto _ : state) {
    // A copy for each iteration keeps the shared table as built, whatever the printing does to its
    // argument.
    STRING_ARRAY table = Table();
    auto printer = PdfPrinter(OutputPath("table.pdf"));
    WINPRINT_AUTOSIZE wp;
    wp.PrintTableOnPrepared(printer.get(), table, true, false, QStringLiteral("Tools"),
                            QStringLiteral("Tools"), WINPRINT_AUTOSIZE::SHRINK, true, QString(), 0, true, 1);
    pages = wp.GetTotalPages();
    size = wp.GetTableFontSize();
    wp.Close();
  }
  state.counters["pages"] = pages;
  state.counters["points"] = size;
  // Read after the loop, once the last job is closed. The division is between integers, so part of
  // a kilobyte is dropped.
  state.counters["kB"] = QFileInfo(OutputPath("table.pdf")).size() / 1024;
  state.counters["rows"] = Rows();
}

// The same cells at fixed positions: 8 columns 35 mm apart, 4 mm rows, 45 rows a page.
void BM_PlainDrawTextToPdf(benchmark::State &state) {
  int pages = 0;
  for (auto _ : state) {
    auto printer = PdfPrinter(OutputPath("plain.pdf"));
    QPainter painter(printer.get());
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(8);
    painter.setFont(font);
    // Device units per millimetre: at 1200 dpi, about 47.2.
    const double mm = printer->resolution() / 25.4;
    pages = 1;
    const STRING_ARRAY &table = Table();
    for (qsizetype r = 1; r < table.GetSize(); ++r) {
      const int line = int((r - 1) % 45);
      if (r > 1 && line == 0) {
        printer->newPage();
        ++pages;
      }
      const QStringList cells = table.GetAt(r).split(QLatin1Char('\t'));
      for (int c = 0; c < cells.size(); ++c)
        painter.drawText(QPointF((5 + 35 * c) * mm, (20 + 4 * line) * mm), cells[c]);
    }
    // The painter must finish while its printer still exists; this also completes the PDF that is
    // measured below.
    painter.end();
  }
  state.counters["pages"] = pages;
  state.counters["rows"] = Rows();
  state.counters["kB"] = QFileInfo(OutputPath("plain.pdf")).size() / 1024;
}

BENCHMARK(BM_TableShrinkToPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDrawTextToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const PRIVATE_HOME home;
  if (!home.IsValid()) return 1;
  // Must come before QGuiApplication, which picks its platform plugin while being constructed. A
  // value already set is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
