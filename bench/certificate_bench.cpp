// The certificate form against plain drawing: the worst-case certificate (a main result and four
// extra results of ten test points with ten readings each) counted and printed to PDF through
// CAL_CERT_FORM and calcert2.txt (print-time stamp included), and the same texts, lines and logo
// drawn straight with QPainter on a QPdfWriter. At the end the best times and their ratio.
// ZEP_BENCH_SMOKE=1 runs each case once.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "certificates/cal_cert_form.h"
#include "certificates/cert_files.h"
#include "certificates/widgets/form_pdf_device.h"
#include "certificates/widgets/form_screen_devices.h"
#include "database/app_database.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/sql_script.h"

namespace {

using BENCH::CLOCK_TYPE;
using BENCH::Record;
using BENCH::Seconds;
using BENCH::Smoke;

// The number the five inserted rows share and the form loads by, so both sides must keep to this
// constant.
constexpr int32_t CERTIFICATE = 105;
// Points at a local of main, which owns the directory and removes it on return. It is null until
// main sets it, so OutputPath must not be called earlier.
QTemporaryDir *Folder = nullptr;

QString OutputPath(const char *name) { return Folder->filePath(QString::fromLatin1(name)); }

// ---- The worst-case certificate in a fresh SQLite database ----

bool InsertRow(VEXA_DATABASE &db, int extra) {
  QUERY_OSTRSTREAM q;
  // The order here must match the values streamed below, which are matched by position: 25 fixed
  // columns, then ten pairs of percentage and setting, then fifty readings, 95 in all. A column
  // added here needs its value at the same place in the chain.
  QStringList columns{u"Certificate_Number"_qs,
                      u"ExtraResultNo"_qs,
                      u"Test_Time"_qs,
                      u"Tool_Serial_Number"_qs,
                      u"Tool_Model_Number"_qs,
                      u"Tool_Type"_qs,
                      u"Torque"_qs,
                      u"Test_Units"_qs,
                      u"Inspector"_qs,
                      u"Lower_Percentage_Tolerance"_qs,
                      u"Upper_Percentage_Tolerance"_qs,
                      u"Test_Percentage1"_qs,
                      u"Readings_Per_PC"_qs,
                      u"Quality_Manager"_qs,
                      u"Tester_Serial_Number"_qs,
                      u"Tester_Model"_qs,
                      u"Tester_Certificate_Number"_qs,
                      u"Transducer_Serial_Number"_qs,
                      u"Transducer_Model_Number"_qs,
                      u"Transducer_Certificate_Number"_qs,
                      u"Temperature"_qs,
                      u"Uncertainty"_qs,
                      u"Direction"_qs,
                      u"Calibration_Text"_qs,
                      u"Setting_Units2"_qs};
  for (int i = 1; i <= 10; ++i)
    columns << QStringLiteral("Test_Percentage%1F").arg(i) << QStringLiteral("Setting_Value_S%1").arg(i);
  for (int k = 1; k <= 50; ++k) columns << QStringLiteral("Reading_%1").arg(k);
  // The test time is a constant, so the stored rows are the same on every run. SqlText puts the
  // column list in as SQL, while the other strings in the chain are values.
  q << "insert into Certificate_Tests2 (" << SqlText(columns.join(u',')) << ") values (" << CERTIFICATE << ","
    << extra << "," << AsDateTime << TIME64(1709633700) << "," << u"T-1001"_qs << "," << u"TW-200"_qs << ","
    << u"Other"_qs << "," << 1000.0 << "," << u"Nm"_qs << "," << u"Ann Inspector"_qs << "," << 4.0 << ","
    << 4.0 << "," << 10 << "," << 10 << "," << u"Quinn Manager"_qs << "," << u"TS-77"_qs << ","
    << u"CT-500"_qs << "," << u"TC-2023-9"_qs << "," << u"TR-5"_qs << "," << u"TX-50"_qs << ","
    << u"TXC-12"_qs << "," << 21.5 << "," << 0.75 << "," << u"C"_qs << ","
    << QStringLiteral("Result %1").arg(extra) << "," << u"clicks"_qs;
  // Follows the pairs of the column loop: i=1 gives 10 and "3.50", i=10 gives 100 and "30.50".
  for (int i = 1; i <= 10; ++i) q << "," << i * 10.0 << "," << QStringLiteral("%1.50").arg(i * 3);
  // Integer division groups the readings by ten around 100, 200 and so on up to 500, with a spread
  // of 0.9 % either way: k=0 gives 99.1, k=9 gives 100.9 and k=49 gives 504.5.
  for (int k = 0; k < 50; ++k) q << "," << (k / 10 + 1) * 100.0 * (1 + (k % 10 - 4.5) / 500);
  q << ")";
  return db.Execute(q, u"BENCH-1"_qs);
}

// Stops at the first step that fails. The tool carries the serial number that the certificate rows
// name, and its department is inserted before it.
bool MakeDatabase() {
  VEXA_DATABASE &db = GetAppDatabase();
  db.SetUtf8(true);
  if (!db.OpenConnection(u"DRIVER=SQLite3;Database="_qs + OutputPath("bench.sqlite") + u";"_qs)) return false;
  if (!RunSqlScriptResource(db, IDR_SQL_SCHEMA, false)) return false;
  if (!db.Execute(u"insert into Departments (Id, Department, Name, Address) values (1, 'Workshop', "
                  "'Acme Tools Ltd', '1 Mill Lane, Springfield')"_qs,
                  u"BENCH-2"_qs) ||
      !db.Execute(
          u"insert into Tools (Id, Serial_Number, Tool_Template_Id, Department_Id) values (1, 'T-1001', 1, 1)"_qs,
          u"BENCH-3"_qs))
    return false;
  // Row 0 is the main result and rows 1 to 4 are the extra ones; they differ in ExtraResultNo and
  // the calibration text.
  for (int extra = 0; extra <= 4; ++extra)
    if (!InsertRow(db, extra)) return false;
  return true;
}

// ---- Printing to PDF through the form ----

// What the drawing pass put on the PDF, in the painter's coordinates, for the baseline.
struct DRAW_OP {
  // The kind decides which fields count: TEXT uses At, Font and Text; RECT_TEXT uses Area, Font,
  // Align and Text; LINE uses Segment and Width; PICTURE uses Area alone, as the image is not
  // kept; PAGE uses none.
  enum KIND { PAGE, TEXT, RECT_TEXT, LINE, PICTURE };
  explicit DRAW_OP(KIND kind = PAGE) : Kind(kind) {}
  KIND Kind;
  QPointF At;
  QRectF Area;
  QLineF Segment;
  QFont Font;
  QString Text;
  int Align = 0;
  qreal Width = 0;
};
// Filled by the capturing print in main and read by BM_PainterToPdf, in drawing order. The device
// appends without clearing, so a second capture would make the baseline draw everything twice.
std::vector<DRAW_OP> Ops;

// A PDF device that also writes down what it draws.
class CAPTURING_PDF_DEVICE : public FORM_PDF_DEVICE {
 public:
  using FORM_PDF_DEVICE::FORM_PDF_DEVICE;
  void StartPage() override {
    Ops.push_back(DRAW_OP());
    FORM_PDF_DEVICE::StartPage();
  }
  void SelectPen(const FORM_PEN &pen) override {
    // Scaled when the pen is selected and kept for the lines that follow: a width of 20 at a scale
    // of 0.5 is stored as 10.
    Width = pen.Width * GetTransform().m11();
    FORM_PDF_DEVICE::SelectPen(pen);
  }
  void TextOut(int32_t x, int32_t y, QStringView text) override {
    // Empty text leaves no entry for the baseline but still goes to the base class, so the printed
    // form is unaffected.
    if (!text.isEmpty()) {
      DRAW_OP op(DRAW_OP::TEXT);
      // This is the top of the text, not its baseline; the replay adds the font's ascent.
      op.At = GetTransform().map(QPointF(x, y));
      op.Font = GetQFont();
      op.Text = text.toString();
      Ops.push_back(op);
    }
    FORM_PDF_DEVICE::TextOut(x, y, text);
  }
  void DrawText(QStringView text, const FORM_RECT &rect, unsigned flags) override {
    if (!text.isEmpty()) {
      DRAW_OP op(DRAW_OP::RECT_TEXT);
      const int align = (flags & FORM_DT_CENTER)  ? Qt::AlignHCenter
                        : (flags & FORM_DT_RIGHT) ? Qt::AlignRight
                                                  : Qt::AlignLeft;
      // The form's y grows upwards, so Top - 4000 lies below Top. The rectangle's own bottom is
      // ignored to give wrapped text room, since QPainter would clip it at the area's edge.
      op.Area =
          GetTransform().mapRect(QRectF(QPointF(rect.Left, rect.Top), QPointF(rect.Right, rect.Top - 4000)));
      op.Font = GetQFont();
      op.Align = align | Qt::AlignTop | Qt::TextWordWrap;
      op.Text = text.toString();
      Ops.push_back(op);
    }
    FORM_PDF_DEVICE::DrawText(text, rect, flags);
  }
  void Line(FORM_POINT from, FORM_POINT to) override {
    DRAW_OP op(DRAW_OP::LINE);
    op.Segment = QLineF(GetTransform().map(QPointF(from.X, from.Y)), GetTransform().map(QPointF(to.X, to.Y)));
    // The width comes from the latest SelectPen. Before any pen is selected it is 0, which QPen
    // draws as a line one device pixel wide.
    op.Width = Width;
    Ops.push_back(op);
    FORM_PDF_DEVICE::Line(from, to);
  }
  void DrawPicture(const FORM_PICTURE &picture, const FORM_RECT &rect) override {
    DRAW_OP op(DRAW_OP::PICTURE);
    op.Area = GetTransform().mapRect(QRectF(QPointF(rect.Left, rect.Top), QPointF(rect.Right, rect.Bottom)));
    Ops.push_back(op);
    FORM_PDF_DEVICE::DrawPicture(picture, rect);
  }

 private:
  qreal Width = 0;
};

// Hands the form its output device, so that printing goes to a PDF in the temporary folder without
// a printer or a dialog.
class PDF_SETUP : public FORM_PRINTER_SETUP {
 public:
  explicit PDF_SETUP(bool capture) : Capture(capture) {}
  bool OpenPrinter(FORM_PRINT_REQUEST &request, std::vector<std::unique_ptr<FORM_DEVICE>> &devices) override {
    request.Copies = 1;
    // Tested before Capture, so a counting pass adds nothing to Ops even when capturing. It
    // measures with the same default layout and resolution that the painter baseline sets.
    if (request.MeasureOnly)
      devices.push_back(
          FORM_MEASURE_DEVICE::ForPdf(FORM_PDF_DEVICE::DefaultLayout(), FORM_PDF_DEVICE::DEFAULT_RESOLUTION));
    else if (Capture)
      devices.push_back(std::make_unique<CAPTURING_PDF_DEVICE>(OutputPath("captured.pdf")));
    else
      devices.push_back(std::make_unique<FORM_PDF_DEVICE>(OutputPath("form.pdf")));
    return true;
  }

 private:
  bool Capture;
};

bool PrintThroughForm(bool capture, int32_t *pages = nullptr) {
  CAL_CERT_FORM form;
  form.LoadCertificate(CERTIFICATE);
  form.SetPrinterSetup(std::make_unique<PDF_SETUP>(capture));
  QString printer = u"PDF"_qs;
  const bool printed = form.Output(false, printer, nullptr);
  // Written even when printing failed, so that main can name the page count in its error message.
  if (pages) *pages = form.GetTotalPages();
  return printed;
}

void BM_FormToPdf(benchmark::State &state) {
  int32_t pages = 0;
  for (auto _ : state) {
    // Loading is the database's time, not the form's: it stays out of the measure.
    state.PauseTiming();
    // A new form per iteration, so no count or layout from the previous print shortens this one.
    CAL_CERT_FORM form;
    form.LoadCertificate(CERTIFICATE);
    form.SetPrinterSetup(std::make_unique<PDF_SETUP>(false));
    QString printer = u"PDF"_qs;
    state.ResumeTiming();
    // Started after the load because the benchmarks run on manual time: what counts is the span
    // from here to Record, not the paused library timer.
    const auto start = CLOCK_TYPE::now();
    if (!form.Output(false, printer, nullptr)) state.SkipWithError("the certificate did not print");
    Record(state, "form", start);
    pages = form.GetTotalPages();
  }
  state.counters["pages"] = pages;
}

// ---- The same drawing straight on QPdfWriter ----

void BM_PainterToPdf(benchmark::State &state) {
  const QString logo = CERT_FILES::DefaultLogoPath();
  for (auto _ : state) {
    const auto start = CLOCK_TYPE::now();
    QPdfWriter writer(OutputPath("painter.pdf"));
    // Resolution and layout must equal the PDF device's, as the captured coordinates are already
    // in its units. Both are set before the painter begins, because that opens the first page.
    writer.setResolution(FORM_PDF_DEVICE::DEFAULT_RESOLUTION);
    writer.setPageLayout(FORM_PDF_DEVICE::DefaultLayout());
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Loaded inside the timed part, so reading and decoding the logo count towards the painter's
    // time.
    const QImage image(logo);
    bool first = true;
    for (const DRAW_OP &op : Ops) {
      switch (op.Kind) {
        case DRAW_OP::PAGE:
          // The painter's start has already opened a page, so the first PAGE entry adds none: two
          // entries give one newPage call. Without the flag the PDF would begin with a blank page.
          if (!first) writer.newPage();
          first = false;
          break;
        case DRAW_OP::TEXT:
          painter.setFont(op.Font);
          // QPainter takes a point as the baseline, hence the ascent. The metrics are taken for
          // the writer, as the ascent at screen resolution would put the text at the wrong height.
          painter.drawText(op.At + QPointF(0, QFontMetricsF(op.Font, &writer).ascent()), op.Text);
          break;
        case DRAW_OP::RECT_TEXT:
          painter.setFont(op.Font);
          painter.drawText(op.Area, op.Align, op.Text);
          break;
        case DRAW_OP::LINE:
          painter.setPen(QPen(Qt::black, op.Width));
          painter.drawLine(op.Segment);
          break;
        case DRAW_OP::PICTURE:
          painter.drawImage(op.Area, image);
          break;
      }
    }
    // Ending the painter completes the PDF, so that work is inside the measured time.
    painter.end();
    Record(state, "painter", start);
  }
}

void PrintRatio() {
  // Prints nothing unless both cases ran, for example when a benchmark filter left one out.
  if (!Seconds.count("form") || !Seconds.count("painter")) return;
  const double form = Seconds["form"], painter = Seconds["painter"];
  // A ratio above 1 means the form is slower: 30 ms against 20 ms gives 1.50. The count of drawing
  // calls includes the page starts.
  std::printf(
      "\nworst-case certificate to PDF (best of the runs): form %.1f ms, QPainter %.1f ms, ratio %.2f "
      "(%zu drawing calls)\n",
      form * 1e3, painter * 1e3, painter > 0 ? form / painter : 0.0, Ops.size());
}

}  // namespace

int main(int argc, char **argv) {
  const PRIVATE_HOME home;
  if (!home.IsValid()) return 1;
  // Must come before QGuiApplication, which picks its platform plugin when constructed. Offscreen
  // lets the program run without a display, and a value already set is respected.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  QTemporaryDir folder;
  Folder = &folder;
  // The program's own template and logo, never a user's copy.
  qputenv("ZEP_DATA_DIR", folder.path().toUtf8());
  if (!MakeDatabase()) {
    std::fprintf(stderr, "certificate_bench: the database could not be made\n");
    return 1;
  }
  int32_t pages = 0;
  // Besides checking the certificate, this untimed print fills Ops, so it must precede the
  // benchmarks. A template or data change that alters the two pages stops the program here.
  if (!PrintThroughForm(true, &pages) || pages != 2 || Ops.empty()) {
    std::fprintf(stderr, "certificate_bench: the worst-case certificate did not print (%d pages)\n", pages);
    return 1;
  }
  // A fixed count keeps the library from choosing its own number of repeats.
  const int iterations = Smoke() ? 1 : 15;
  benchmark::RegisterBenchmark("WorstCertificate/CAL_CERT_FORM_count_and_print", BM_FormToPdf)
      ->Iterations(iterations)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("WorstCertificate/QPainter_on_QPdfWriter", BM_PainterToPdf)
      ->Iterations(iterations)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatio();
  // Connections are closed while the folder still exists, since the database file lies in it and
  // the folder is removed when main returns.
  CloseAllPooledConnections();
  GetAppDatabase().Disconnect();
  return 0;
}
