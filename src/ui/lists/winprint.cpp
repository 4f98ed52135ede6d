/*
 * Runs a print job on a QPrinter: opening it, measuring fonts and page, starting pages and
 * closing. Each open call first closes the job before it, then leads through OpenWith to
 * StartDocument, which checks the target and sets geometry, cursor and default font. The painter
 * comes later, from BeginJob, so a job can be measured or restarted before anything is drawn.
 * Metric decides the logical unit for the whole job: tenths of a millimetre, or device pixels.
 * ErrorCode holds an errno value after a failure, and Close leaves it in place for the caller.
 */
#include "ui/lists/winprint.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cerrno>
#include <cmath>

#include "foundation/app_services.h"
#include "foundation/locale_numbers.h"
#include "foundation/regkey.h"
#include "ui/controls/coloured_dialogs.h"
#include "ui/lists/winprint_device.h"

namespace {

const QString MarginKey = QStringLiteral("Software\\Pemberlyx\\Winprint");
const QString DefaultFace = QStringLiteral("Times New Roman");

// The stored extra margins (millimetres): all four from HKEY_CURRENT_USER when "Extra X Left" is
// there, else all four from HKEY_LOCAL_MACHINE; what is missing stays 0.
void ReadExtraMargins(int values[4]) {
  static const char *const Names[4] = {"Extra X Left", "Extra X Right", "Extra Y Top", "Extra Y Bottom"};
  int probe = 0;
  // Only the success of this read counts; the value itself is read again below. Choosing one root
  // for all four keeps user and machine margins from being mixed.
  const HKEY root = REGKEY(HKEY_CURRENT_USER, MarginKey).ReadInt(QStringLiteral("Extra X Left"), probe)
                        ? HKEY_CURRENT_USER
                        : HKEY_LOCAL_MACHINE;
  REGKEY key(root, MarginKey);
  for (int i = 0; i < 4; ++i) {
    values[i] = 0;
    key.ReadInt(QString::fromLatin1(Names[i]), values[i]);
  }
}

// Cell height over em size of a face and style: a metric font is sized by its cell height (the
// positive LOGFONT height of the design), Qt sizes fonts by the em.
double CellToEmRatio(const QFont &font, const QPaintDevice *device) {
  // Size is left out of the key because the ratio is taken at a fixed 100 points and used for
  // every size; resolution is in it because the metrics depend on the device.
  static QHash<QString, double> cache;
  const QString key = font.family() + QLatin1Char('|') + QString::number(font.bold()) +
                      QString::number(font.italic()) + QLatin1Char('|') +
                      QString::number(device->logicalDpiY());
  auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  QFont ref(font);
  ref.setPointSizeF(100);
  const QFontMetricsF m(ref, const_cast<QPaintDevice *>(device));
  const double em = 100.0 * device->logicalDpiY() / 72.0;
  double ratio = (m.ascent() + m.descent()) / em;
  // Written as a negated range so that a NaN ratio also falls back to 1.0, which treats cell
  // height and em as equal.
  if (!(ratio > 0.5 && ratio < 3)) ratio = 1.0;
  cache.insert(key, ratio);
  return ratio;
}

}  // namespace

// ---- fonts ----

QFont WINPRINT_DEVICE::BuildFont(const QPaintDevice *device, bool metric, int size, int style,
                                 QStringView face) {
  QFont font(face.isEmpty() ? DefaultFace : face.toString());
  font.setBold((style & WINPRINT::STYLE_BOLD) != 0);
  font.setItalic((style & WINPRINT::STYLE_ITALIC) != 0);
  font.setHintingPreference(QFont::PreferNoHinting);
  // A size of 0 does reach this point: ResetState leaves HeaderSize at 0 and LinesPerPage measures
  // with it. Qt accepts only point sizes above 0.
  if (size < 1) size = 1;
  const double dpiY = device->logicalDpiY();
  if (metric) {
    // p points is a cell of p * 3.5276056 units (truncated), as the design sizes its fonts.
    const int cell = int(size * 3.5276056);
    // For 12 points, 12 * 3.5276056 = 42.33 is cut to a cell of 42 units. That cell in pixels,
    // divided by the cell-to-em ratio, is the em in pixels, and 72 / dpiY turns it into points.
    const double cellPx = cell * dpiY / WINPRINT::UNITS_PER_INCH;
    font.setPointSizeF(cellPx / CellToEmRatio(font, device) * 72.0 / dpiY);
  } else {
    font.setPointSizeF(size);
  }
  return font;
}

WINPRINT_DEVICE::FONT_METRICS WINPRINT_DEVICE::Measure(const QFont &font, const QPaintDevice *device,
                                                       bool metric) {
  const QFontMetricsF m(font, const_cast<QPaintDevice *>(device));
  const double dpiY = device->logicalDpiY();
  auto logical = [&](double px) { return metric ? px * WINPRINT::UNITS_PER_INCH / dpiY : px; };
  const double height = m.ascent() + m.descent();
  // Needs a font sized in points, as BuildFont makes them; for a font sized in pixels pointSizeF
  // returns -1.
  const double em = font.pointSizeF() * dpiY / 72.0;
  FONT_METRICS r;
  r.CellHeight = int(std::lround(logical(height)));
  // The line is the cell plus the part of the cell above the em plus the font's own leading. Each
  // part is rounded by itself, so the sum can differ by a unit from rounding the total.
  r.LineHeight = r.CellHeight + int(std::lround(logical(std::max(0.0, height - em)))) +
                 int(std::lround(logical(std::max(0.0, m.leading()))));
  // LinesPerPage divides by this height, so it must not become 0.
  if (r.LineHeight < 1) r.LineHeight = 1;
  r.AscentPx = m.ascent();
  return r;
}

int GetFontLineHeight(const QPaintDevice *device, int size, int style, const QString &face, bool metric) {
  if (!device) return 0;
  return WINPRINT_DEVICE::Measure(WINPRINT_DEVICE::BuildFont(device, metric, size, style, face), device,
                                  metric)
      .LineHeight;
}

// ---- free functions ----

void GetPrinterExtraMargins(int16_t *left, int16_t *right, int16_t *top, int16_t *bottom) {
  int values[4];
  ReadExtraMargins(values);
  int16_t *out[4] = {left, right, top, bottom};
  // A null pointer skips that margin. The casts keep the low 16 bits: -5 stays -5, while 70000
  // becomes 4464.
  for (int i = 0; i < 4; ++i)
    if (out[i]) *out[i] = int16_t(uint16_t(uint32_t(values[i])));
}

// Returns null for an empty or unknown name or an invalid printer. The caller owns the result; an
// orientation other than 0 or 1 leaves the printer's own setting.
std::unique_ptr<QPrinter> GetPrinterDevMode(const QString &printerName, int orientation) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
  if (printerName.isEmpty() || info.isNull()) return nullptr;
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  if (!printer->isValid()) return nullptr;
  if (orientation == 0) printer->setPageOrientation(QPageLayout::Portrait);
  if (orientation == 1) printer->setPageOrientation(QPageLayout::Landscape);
  return printer;
}

bool GetDefaultPrinterName(QString &name) {
  name = QPrinterInfo::defaultPrinterName();
  return !name.isEmpty();
}

// Parses the displayed text, so the result has the precision shown in the cell and follows the
// locale's separators. A missing list, model or cell gives 0.0.
double GetListItemDouble(const QAbstractItemView *list, int item, int column) {
  if (!list || !list->model()) return 0.0;
  const QModelIndex index = list->model()->index(item, column);
  if (!index.isValid()) return 0.0;
  return ParseLocaleDouble(index.data(Qt::DisplayRole).toString());
}

// ---- manipulators ----

WINPRINT_TAB TabLeft(int position) { return {(uint32_t(u'L') << 16) | (uint32_t(position) & 0xFFFFu)}; }
// The alignment letter sits in the high 16 bits and the position in the low 16: position 300 with
// 'C' (0x43) gives 0x0043012C. Positions above 65535 lose their upper bits.
WINPRINT_TAB TabCentre(int position) { return {(uint32_t(u'C') << 16) | (uint32_t(position) & 0xFFFFu)}; }
WINPRINT_TAB TabRight(int position) { return {(uint32_t(u'R') << 16) | (uint32_t(position) & 0xFFFFu)}; }
WINPRINT_FIELD_WIDTH FieldWidth(int width) { return {width}; }
// The manipulators return the same object so that they can stand inside a chain of output calls.
WINPRINT &RightMargin(WINPRINT &wp) {
  wp.SetRightMargin();
  return wp;
}
WINPRINT &LeftAlign(WINPRINT &wp) {
  wp.SetLeftAlign();
  return wp;
}
WINPRINT &Inverse(WINPRINT &wp) {
  wp.SetInverse();
  return wp;
}
WINPRINT &EndLine(WINPRINT &wp) {
  wp.NewLine();
  return wp;
}

// ---- opening and closing ----

WINPRINT::WINPRINT() = default;

WINPRINT::~WINPRINT() { Close(); }

// Leaves Dialog and OwnedPrinter alone, because the open calls fill them before OpenWith comes
// here and one of them may own the printer about to be used.
void WINPRINT::ResetState(bool metric) {
  ErrorCode = 0;
  Printer = nullptr;
  Painter.reset();
  Copies = 1;
  HeaderLines = 1;
  PageNumber = 0;
  DevicePages = 1;
  ExtraLeft = ExtraRight = ExtraTop = ExtraBottom = 0;
  GridBoxes = NoTopBorder = NoBottomBorder = InverseFlag = LineStarted = InHeader = false;
  Boundaries.clear();
  HeaderDone = false;
  HeaderSize = HeaderStyle = 0;
  Title.clear();
  RightText.clear();
  HeaderFace.clear();
  FieldWidthValue = 0;
  Closed = false;
  Started = false;
  Metric = metric;
}

bool WINPRINT::OpenPrinterWithDialog(QWidget *parent, const QString &jobTitle, bool metric, int orientation) {
  // Closing comes before the dialog, so a cancelled dialog still ends the earlier job.
  Close();
  auto dialog = std::make_unique<COLOURED_PRINT_DIALOG>(false, parent);
  dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
  if (orientation == 0 || orientation == 1)
    dialog->Printer()->setPageOrientation(orientation == 0 ? QPageLayout::Portrait : QPageLayout::Landscape);
  if (dialog->DoModal() != QDialog::Accepted) return false;
  // The dialog keeps the printer with every choice of the user; it lives as long as the job.
  dialog->setParent(nullptr);
  // The dialog was detached from its parent first; otherwise the parent widget would delete an
  // object this pointer owns.
  Dialog = std::move(dialog);
  HOURGLASS wait;
  // OpenWith applies the orientation again, so a requested 0 or 1 wins over the user's choice in
  // the dialog; other values keep that choice.
  return OpenWith(Dialog->Printer(), jobTitle, metric, orientation);
}

bool WINPRINT::OpenDefaultPrinter(const QString &jobTitle, bool metric, int orientation) {
  QString name;
  Close();
  if (!GetDefaultPrinterName(name)) return false;
  return OpenNamedPrinter(name, jobTitle, metric, orientation);
}

bool WINPRINT::OpenNamedPrinter(const QString &printerName, const QString &jobTitle, bool metric,
                                int orientation) {
  Close();
  HOURGLASS wait;
  OwnedPrinter = GetPrinterDevMode(printerName, orientation);
  if (!OwnedPrinter) return false;
  return OpenWith(OwnedPrinter.get(), jobTitle, metric, orientation);
}

// The caller keeps ownership: only the raw pointer is stored, so the printer must outlive the job.
bool WINPRINT::OpenPreparedPrinter(QPrinter *printer, const QString &jobTitle, bool metric, int orientation) {
  Close();
  if (!printer) return false;
  return OpenWith(printer, jobTitle, metric, orientation);
}

bool WINPRINT::OpenWith(QPrinter *printer, const QString &jobTitle, bool metric, int orientation) {
  ResetState(metric);
  Printer = printer;
  // Orientation and resolution must be settled before StartDocument, which derives the page
  // geometry and the fonts from them.
  ApplyOrientation(orientation);
  // Layout is measured on the printer's own resolution; a printer left at screen resolution
  // would round every glyph to coarse pixels.
  if (Printer->resolution() < 600) Printer->setResolution(1200);
  Copies = Printer->copyCount();
  // A PDF target may have no printer name; its output file then stands in for it.
  PrinterName = Printer->outputFormat() == QPrinter::PdfFormat && Printer->printerName().isEmpty()
                    ? Printer->outputFileName()
                    : Printer->printerName();
  JobTitle = jobTitle.left(128);
  Printer->setDocName(JobTitle);
  return StartDocument();
}

void WINPRINT::ApplyOrientation(int orientation) {
  if (orientation == 0) Printer->setPageOrientation(QPageLayout::Portrait);
  if (orientation == 1) Printer->setPageOrientation(QPageLayout::Landscape);
}

// Checks that the job can start and sets up the page; the device job itself begins with the
// first page drawn (BeginJob).
bool WINPRINT::StartDocument() {
  if (!Printer->isValid()) {
    ErrorCode = EIO;
  } else if (Printer->outputFormat() == QPrinter::PdfFormat && !Printer->outputFileName().isEmpty()) {
    const QFileInfo file(Printer->outputFileName());
    const QFileInfo folder(file.absolutePath());
    // The folder must exist and be writable, and a file already there must be writable too, so a
    // bad path is reported before any layout work.
    if (!folder.isDir() || !folder.isWritable() || (file.exists() && !file.isWritable())) ErrorCode = EACCES;
  } else if (Printer->outputFormat() == QPrinter::PdfFormat) {
    ErrorCode = ENOENT;
  }
  if (ErrorCode != 0) {
    // Started is not set yet on a first opening and ErrorCode is non-zero, so Close only releases
    // things and makes no empty page.
    Close();
    return false;
  }
  Started = true;
  ComputeGeometry();
  X = LeftMargin;
  Y = TopOfPage;
  LineStarted = InHeader = HeaderDone = false;
  Alignment = u'l';
  Pending.clear();
  // Fonts measured for an earlier start are dropped, and the forced SetFont then builds one even
  // if size, style and face are unchanged.
  Font.reset();
  FontCache.clear();
  SetFont(12, 0, true, QString());
  return true;
}

void WINPRINT::ComputeGeometry() {
  DpiX = Printer->logicalDpiX();
  DpiY = Printer->logicalDpiY();
  const QRectF paper = Printer->paperRect(QPrinter::DevicePixel);
  const QRectF page = Printer->pageRect(QPrinter::DevicePixel);
  // The painter's origin is the printable corner unless the printer draws on the full page.
  OriginX = Printer->fullPage() ? page.left() - paper.left() : 0.0;
  OriginY = Printer->fullPage() ? page.top() - paper.top() : 0.0;
  PhysicalWidth = int(ToLogicalX(paper.width()));
  PhysicalHeight = int(ToLogicalY(paper.height()));
  OffsetX = int(ToLogicalX(page.left() - paper.left()));
  OffsetY = int(ToLogicalY(page.top() - paper.top()));
  int mm[4];
  ReadExtraMargins(mm);
  if (Metric) {
    ExtraLeft = mm[0] * 10;
    ExtraRight = mm[1] * 10;
    ExtraTop = mm[2] * 10;
    // In metric mode the bottom margin gets 50 units, or 5 mm, on top of the stored value.
    ExtraBottom = mm[3] * 10 + 50;
  } else {
    // Without metric mode logical units are device pixels, so millimetres go through the
    // resolution and are truncated: 5 mm at 1200 dpi is 236 pixels.
    ExtraLeft = int(mm[0] * 10 * DpiX / UNITS_PER_INCH);
    ExtraRight = int(mm[1] * 10 * DpiX / UNITS_PER_INCH);
    ExtraTop = int(mm[2] * 10 * DpiY / UNITS_PER_INCH);
    ExtraBottom = int(mm[3] * 10 * DpiY / UNITS_PER_INCH);
  }
  // One frame: the printable area less the extra margins; the printable corner is the origin.
  LeftMargin = ExtraLeft;
  TopOfPage = ExtraTop;
  PrintableWidth = int(ToLogicalX(page.width())) - ExtraLeft - ExtraRight;
  PrintableHeight = int(ToLogicalY(page.height())) - ExtraTop - ExtraBottom;
}

bool WINPRINT::BeginJob() {
  if (Painter) return true;
  // While Counting is set no painter is made, so a counting pass puts nothing on the device.
  if (!Started || Closed || Counting) return false;
  Painter = std::make_unique<QPainter>();
  if (!Painter->begin(Printer)) {
    Painter.reset();
    // Set before Close, which would otherwise call BeginJob again for its empty page.
    ErrorCode = EIO;
    Close();
    return false;
  }
  Painter->setRenderHint(QPainter::TextAntialiasing);
  // Impossible values for font key and pen width make the remembered state match nothing on the
  // new painter.
  PainterFontKey.clear();
  PainterPenWidth = -1;
  return true;
}

void WINPRINT::DevicePageBreak() {
  // Counted in a counting pass as well, so both passes number their pages alike.
  ++DevicePages;
  HeaderDone = false;
  if (Counting) return;
  // A break before anything is drawn starts the job here and leaves an empty first page. BeginJob
  // must be tested first, because its failure path closes the job and sets Printer to null.
  if (BeginJob() && !Printer->newPage()) ErrorCode = EIO;
  // A new page starts from the device's defaults: set font and pen again.
  PainterFontKey.clear();
  PainterPenWidth = -1;
}

void WINPRINT::RestartWithOrientation(int orientation) {
  if (!Printer || Closed || !Started) return;
  if (Painter) {
    // Pages were drawn already: they are dropped and the job starts again.
    Printer->abort();
    Painter->end();
    Painter.reset();
  }
  ApplyOrientation(orientation);
  // ResetState is not run on a restart, so the page counters are set back here while title, header
  // settings and copies stay.
  PageNumber = 0;
  DevicePages = 1;
  StartDocument();
}

void WINPRINT::Close() {
  // BeginJob refuses a closed or unstarted job, so Closed and Started may change only after this
  // block.
  if (!Closed && Started && ErrorCode == 0 && !Counting) {
    // A job with nothing drawn still makes its one (empty) page, as a started document does.
    if (BeginJob()) Painter->end();
  } else if (Painter && Painter->isActive()) {
    Painter->end();
  }
  // The painter goes before Dialog and OwnedPrinter, since either may own the printer it draws on.
  Painter.reset();
  Closed = true;
  Started = false;
  Title.clear();
  RightText.clear();
  Font.reset();
  FontCache.clear();
  Printer = nullptr;
  Dialog.reset();
  OwnedPrinter.reset();
}

// ---- device mapping ----

double WINPRINT::ToDeviceX(double x) const { return (Metric ? x * DpiX / UNITS_PER_INCH : x) + OriginX; }
double WINPRINT::ToDeviceY(double y) const { return (Metric ? y * DpiY / UNITS_PER_INCH : y) + OriginY; }
// Converts lengths, not positions: unlike ToDeviceX it leaves OriginX out. At 1200 dpi, 600 pixels
// is half of UNITS_PER_INCH in metric mode and stays 600 otherwise.
double WINPRINT::ToLogicalX(double px) const { return Metric ? px * UNITS_PER_INCH / DpiX : px; }
double WINPRINT::ToLogicalY(double px) const { return Metric ? px * UNITS_PER_INCH / DpiY : px; }

// ---- fonts ----

const WINPRINT_FONT *WINPRINT::FontFor(int size, int style, const QString &face) {
  if (!Printer) return nullptr;
  // Size, style and face make the key, e.g. "12|0|" for the default font. The returned pointer
  // belongs to the cache entry and must not be used after FontCache is cleared.
  const QString key =
      QString::number(size) + QLatin1Char('|') + QString::number(style) + QLatin1Char('|') + face;
  auto it = FontCache.find(key);
  if (it == FontCache.end()) {
    const QFont qfont = WINPRINT_DEVICE::BuildFont(Printer, Metric, size, style, face);
    it = FontCache.insert(key, std::make_shared<WINPRINT_FONT>(
                                   WINPRINT_FONT{qfont, QFontMetricsF(qfont, Printer),
                                                 WINPRINT_DEVICE::Measure(qfont, Printer, Metric), key}));
  }
  return it->get();
}

void WINPRINT::SetFont(int size, int style, bool force, const QString &face) {
  if (!Printer) return;
  if (!force && Font && size == FontSize && style == FontStyle && face == FontFace) return;
  // Flushed while Font is still the old one, so text already collected is not given the new font.
  FlushText();
  if (!FontFor(size, style, face)) return;
  // Must build the same key as FontFor. Taking the shared pointer keeps the current font alive
  // apart from the cache.
  Font = FontCache.value(QString::number(size) + QLatin1Char('|') + QString::number(style) +
                         QLatin1Char('|') + face);
  FontSize = size;
  FontStyle = style;
  FontFace = face;
  LineHeight = Font->Metrics.LineHeight;
}

int WINPRINT::TextWidth(const WINPRINT_FONT *font, QStringView text) const {
  if (!font || text.isEmpty()) return 0;
  // LogicalWidth takes off 1e-6 before rounding up, so a width of 42.0000001 from floating-point
  // noise stays 42, while 42.1 becomes 43.
  return LogicalWidth(font->Fm.horizontalAdvance(text.toString()));
}

// Rounded up: a text never ends past the width it was given.
int WINPRINT::LogicalWidth(double px) const { return int(std::ceil(ToLogicalX(px) - 1e-6)); }

int WINPRINT::TextWidth(QStringView text) const { return TextWidth(Font.get(), text); }

// Measures in another font without SetFont, so the current font and any pending text stay
// untouched.
int WINPRINT::TextWidth(QStringView text, int size, int style, const QString &face) {
  return TextWidth(FontFor(size, style, face), text);
}

int WINPRINT::LinesPerPage() {
  if (!Printer) return 1;
  const int header = GetFontLineHeight(Printer, HeaderSize, HeaderStyle, HeaderFace, Metric);
  const int body = GetFontLineHeight(Printer, FontSize, FontStyle, FontFace, Metric);
  if (body < 1) return 1;
  // With a printable height of 2700, two header lines of 50 and body lines of 45, 2600 / 45 gives
  // 57 full lines. A header taller than the page still yields 1.
  return std::max(1, (PrintableHeight - HeaderLineCount() * header) / body);
}
