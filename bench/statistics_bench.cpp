// The statistics page's torque box and the torque histogram's classes for 100,000 readings (signed,
// a spread of sizes), beside the baseline of formatting the same readings with
// FormatDecimalTrimmed alone, as the page lists them; the ratios are printed at the end.
// ZEP_BENCH_SMOKE=1 runs a tiny size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "bench_support.h"
#include "foundation/arrays.h"
#include "foundation/locale_numbers.h"
#include "ui/lists/histogram_classes.h"
#include "ui/lists/html_file.h"
#include "ui/lists/reading_statistics.h"

namespace {

// Times three pieces of work over one shared set of readings and prints two of them as multiples
// of the first. Each case takes a start time at the top of a pass and hands it to BENCH::Record
// under its own key. After the runs, main reads those keys back from BENCH::Seconds, so a key must
// be spelled the same in both places. The locale and separators have to be set before the runs,
// since the cases format numbers.
int Count() { return BENCH::Smoke() ? 200 : 100000; }

const DOUBLE_ARRAY &Readings() {
  static const DOUBLE_ARRAY readings = [] {
    DOUBLE_ARRAY a;
    std::mt19937 random(39);
    // The mean lies 20 standard deviations above zero, so in practice the sign comes from the
    // factor below alone: indexes 0, 5, 10 and so on turn negative, 40 of the 200 smoke readings.
    std::normal_distribution<double> torque(250.0, 12.5);
    for (int i = 0; i < Count(); ++i) a.Add((i % 5 == 0 ? -1 : 1) * torque(random));
    return a;
  }();
  return readings;
}

void BM_FormatOnly(benchmark::State &state) {
  for (auto _ : state) {
    const auto start = BENCH::CLOCK_TYPE::now();
    qsizetype length = 0;
    for (double v : Readings()) length += FormatDecimalTrimmed(v, GetDecimalsForValue(v), true, true).size();
    // Keeps the summed length in use, so the compiler cannot drop the formatting as dead work.
    benchmark::DoNotOptimize(length);
    BENCH::Record(state, "format", start);
  }
}

void BM_StatisticsPage(benchmark::State &state) {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("page.htm"));
  for (auto _ : state) {
    const auto start = BENCH::CLOCK_TYPE::now();
    HTML_FILE file;
    file.Open(path, QStringLiteral("B-1"), false);
    file.BeginTable({{250, 'r'}, {250, 'l'}});
    WriteStatisticsSection(422, 301, file, Readings(), QStringLiteral("N\u00B7m"), 250, 4, 6, true);
    file.EndTable();
    // Closed before the time is recorded, so the pass includes finishing the file.
    file.Close();
    BENCH::Record(state, "page", start);
  }
}

void BM_TorqueHistogram(benchmark::State &state) {
  for (auto _ : state) {
    const auto start = BENCH::CLOCK_TYPE::now();
    // The copy into a vector is part of the measured time.
    const std::vector<double> values(Readings().begin(), Readings().end());
    const HISTOGRAM_CLASSES classes = ComputeHistogramClasses(values);
    benchmark::DoNotOptimize(classes.Frequencies.data());
    BENCH::Record(state, "histogram", start);
  }
}

BENCHMARK(BM_FormatOnly)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TorqueHistogram)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const PRIVATE_HOME home;
  if (!home.IsValid()) return 1;
  // Qt picks its platform plugin while QApplication is constructed, so this must come first.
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
  const double base = BENCH::Seconds["format"];
  // A benchmark filter can leave out the format case, and the ratios need a positive divisor. With
  // 0.020 s for format and 0.050 s for page, this prints 20.0 ms and 2.50.
  if (base > 0)
    std::printf("best of each, as a ratio to formatting alone (%.1f ms): page %.2f, histogram %.2f\n",
                base * 1e3, BENCH::Seconds["page"] / base, BENCH::Seconds["histogram"] / base);
  return 0;
}
