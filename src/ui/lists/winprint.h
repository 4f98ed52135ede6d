#pragma once
// WINPRINT: the printing engine for text, lists and tables. Callers stream text and manipulators
// into it (`wp << TabRight(300) << text << EndLine`); it lays the text out in lines on one print
// job with page breaks, a page header and grid boxes, in 0.1 mm (metric) or device pixels, y
// growing downwards. Drawing is QPainter on a QPrinter (a CUPS printer or a PDF file). The job
// begins with the first page that is drawn, so a caller may measure and change the orientation
// first without aborting anything. Local object of its caller; UI thread only.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/arrays.h"
#include "foundation/wformat.h"
#include "foundation/win_types.h"

class QAbstractItemView;
class QImage;
class QPainter;
class QPaintDevice;
class QPrinter;
class QRect;
class QWidget;
class COLOURED_PRINT_DIALOG;
struct WINPRINT_FONT;

// Manipulator values. A tab carries its position (signed 16 bits, logical units from the left
// margin) in bits 0-15 and its alignment character ('L', 'C' or 'R') in bits 16-23.
struct WINPRINT_TAB {
  uint32_t Value;
};
struct WINPRINT_FIELD_WIDTH {
  int Width;
};
WINPRINT_TAB TabLeft(int position);
WINPRINT_TAB TabCentre(int position);
WINPRINT_TAB TabRight(int position);
WINPRINT_FIELD_WIDTH FieldWidth(int width);

class WINPRINT;
WINPRINT &RightMargin(WINPRINT &wp);
WINPRINT &LeftAlign(WINPRINT &wp);
WINPRINT &Inverse(WINPRINT &wp);
WINPRINT &EndLine(WINPRINT &wp);

class WINPRINT {
 public:
  // Logical units per inch in metric mode (one unit is 0.1 mm).
  static constexpr double UNITS_PER_INCH = 253.9876032;
  static constexpr int STYLE_BOLD = 1;
  static constexpr int STYLE_ITALIC = 2;

  WINPRINT();
  virtual ~WINPRINT();
  WINPRINT(const WINPRINT &) = delete;
  WINPRINT &operator=(const WINPRINT &) = delete;

  // ---- opening and closing; orientation 0 portrait, 1 landscape, 2 as chosen ----
  // The print dialog (COLOURED_PRINT_DIALOG), then the job on the chosen printer or file.
  bool OpenPrinterWithDialog(QWidget *parent, const QString &jobTitle, bool metric, int orientation);
  bool OpenDefaultPrinter(const QString &jobTitle, bool metric, int orientation);
  bool OpenNamedPrinter(const QString &printerName, const QString &jobTitle, bool metric, int orientation);
  // A printer the caller prepared (a PDF file, a printer with its settings); the caller keeps it
  // alive until the engine is closed.
  bool OpenPreparedPrinter(QPrinter *printer, const QString &jobTitle, bool metric, int orientation);
  // Portrait (0) or landscape (1) for the job. Before the first page is drawn this only turns
  // the paper; afterwards the pages drawn so far are dropped and the job starts again. Every
  // other setting of the printer and the job title are kept.
  void RestartWithOrientation(int orientation);
  void Close();

  // ---- text and layout (ignored unless a job is open) ----
  WINPRINT &operator<<(QStringView text);
  WINPRINT &operator<<(const QString &text) { return *this << QStringView(text); }
  WINPRINT &operator<<(const char16_t *text) { return *this << QStringView(text); }
  WINPRINT &operator<<(QChar c);
  WINPRINT &operator<<(int value);
  WINPRINT &operator<<(long value);
  WINPRINT &operator<<(long long value);
  WINPRINT &operator<<(unsigned value);
  WINPRINT &operator<<(double value);
  WINPRINT &operator<<(WINPRINT_TAB tab);
  WINPRINT &operator<<(WINPRINT_FIELD_WIDTH width);
  WINPRINT &operator<<(WINPRINT &(*manipulator)(WINPRINT &)) { return manipulator(*this); }

  void ApplyTab(uint32_t value);
  void SetRightMargin();
  void SetLeftAlign() { Alignment = u'l'; }
  void SetInverse() { InverseFlag = true; }
  void SetFieldWidth(int width) { FieldWidthValue = width; }
  void NewLine();
  // Numbers streamed afterwards with this many decimals (fixed); below 0 as "%g".
  void SetPrecision(int decimals) { Precision = decimals; }
  // Size in points, style bits (1 bold, 2 italic); an empty face is "Times New Roman".
  void SetFont(int size, int style, bool force = false, const QString &face = QString());
  void SetHeader(const QString &title, const QString &rightText, int headerSize, int headerStyle,
                 const QString &headerFace, int headerLines);
  void SetGridColumns(const LONG_ARRAY &boundaries);
  void SetBorders(bool noTop, bool noBottom) {
    NoTopBorder = noTop;
    NoBottomBorder = noBottom;
  }
  // Formatted text (WFormat) printed as lines wrapped at the printable width.
  template <typename... A>
  void Printf(const char *format, const A &...args) {
    PrintWrapped(WFormat(format, args...));
  }
  void PrintWrapped(const QString &text);
  // The texts side by side in equal columns, each wrapped in its column.
  void PrintColumns(const QStringList &texts);
  void SkipLines(int count);
  void HalfLine();
  void FormFeed();
  // A picture stretched into (x, y, width, height), logical units from the printable area's
  // corner (no margins added); the source is cut to the maxima when they are above 0.
  void DrawBitmap(const QImage &image, int x, int y, int width, int height, int maxSourceWidth,
                  int maxSourceHeight);
  // The same for an image resource (":/..." path or file).
  void DrawBitmapResource(const QString &name, int x, int y, int width, int height, int maxSourceWidth,
                          int maxSourceHeight);
  // A framed box of words wrapped inside rect (engine frame), with an optional caption.
  void DrawFramedText(const QRect &rect, int penWidth, const QString &text, const QString &caption);

  // Runs `print` as a measure pass: the layout runs on the printer's metrics but nothing is drawn
  // and no page is made; answers the pages it would fill. The engine's state comes back as it
  // was, so the same calls can then print for real.
  int CountPages(const std::function<void()> &print);

  // ---- queries ----
  QPrinter *GetDC() const { return Printer; }
  int GetPageNumber() const { return PageNumber; }
  int GetPrintableWidth() const { return PrintableWidth; }
  int GetPrintableHeight() const { return PrintableHeight; }
  int GetLeftMargin() const { return LeftMargin; }
  int GetTopOfPage() const { return TopOfPage; }
  int GetPhysicalWidth() const { return PhysicalWidth; }
  int GetPhysicalHeight() const { return PhysicalHeight; }
  int GetLineHeight() const { return LineHeight; }
  int GetCopies() const { return Copies; }
  bool IsStarted() const { return Started && !Closed; }
  bool IsMetric() const { return Metric; }
  uint32_t GetErrorCode() const { return ErrorCode; }
  const QString &GetPrinterName() const { return PrinterName; }
  virtual int LinesPerPage();
  virtual int HeaderLineCount() { return 2; }
  // Width of a text in the current font, logical units.
  int TextWidth(QStringView text) const;
  // Width of a text in the given font, logical units, measured on the printer.
  int TextWidth(QStringView text, int size, int style, const QString &face);

 protected:
  virtual void PageHeader();
  // Draws the pending text; true when something was drawn.
  bool FlushText();
  void CheckPageBreak();
  // Draws a text with its top at y, anchored at x by alignment ('R' right, 'C' centre, else
  // left). Logical units of the engine's frame.
  void DrawTextAt(int x, int y, QStringView text, QChar alignment);
  // The page's number text of a derived header: at the right edge, on the line above.
  void DrawPageText(QStringView text) { DrawTextAt(LeftMargin + PrintableWidth, Y - LineHeight, text, u'R'); }
  // A font of the job, built and measured on the printer once.
  const WINPRINT_FONT *FontFor(int size, int style, const QString &face);
  int TextWidth(const WINPRINT_FONT *font, QStringView text) const;
  // Device pixels to logical units, rounded up; logical units to device pixels.
  int LogicalWidth(double px) const;
  double DevicePixels(int units) const { return ToDeviceX(units) - ToDeviceX(0); }

  // Layout state read by derived page headers.
  int X = 0, Y = 0;
  int LineHeight = 0;
  int FontSize = 0, FontStyle = 0;
  QString FontFace;
  int HeaderSize = 0, HeaderStyle = 0, HeaderLines = 1;
  QString HeaderFace;
  QString Title, RightText;
  int PageNumber = 0;
  bool InHeader = false;
  QChar Alignment = u'l';
  int PrintableWidth = 0, PrintableHeight = 0;
  int LeftMargin = 0, TopOfPage = 0;

 private:
  struct SNAPSHOT;
  bool OpenWith(QPrinter *printer, const QString &jobTitle, bool metric, int orientation);
  void ResetState(bool metric);
  bool StartDocument();
  void ComputeGeometry();
  bool BeginJob();
  void DevicePageBreak();
  void BeginPage();
  void EndJob(bool abort);
  void ApplyOrientation(int orientation);
  void AdvanceLines(int height);
  void DrawGridBoxes();
  void DrawPending(const QString &text);
  void FillInverse(int textWidth, int anchorX, QChar alignment);
  void DrawTitleBox(int left, int top, int width, int height);
  void UseLinePen(int width);
  double ToDeviceX(double x) const;
  double ToDeviceY(double y) const;
  double ToLogicalX(double px) const;
  double ToLogicalY(double px) const;
  QFont MakeFont(int size, int style, const QString &face) const;
  void AppendPending(const QString &text);
  SNAPSHOT Save() const;
  void Restore(const SNAPSHOT &s);

  // Job and device.
  uint32_t ErrorCode = 0;
  QPrinter *Printer = nullptr;
  std::unique_ptr<QPrinter> OwnedPrinter;
  std::unique_ptr<COLOURED_PRINT_DIALOG> Dialog;
  std::unique_ptr<QPainter> Painter;
  QString JobTitle;
  QString PrinterName;
  bool Closed = true;
  bool Started = false;
  bool Counting = false;
  int Copies = 1;
  bool Metric = true;
  double DpiX = 1200, DpiY = 1200;
  double OriginX = 0, OriginY = 0;  // printable corner in painter device pixels

  // Geometry, logical units.
  int PhysicalWidth = 0, PhysicalHeight = 0;
  int OffsetX = 0, OffsetY = 0;
  int ExtraLeft = 0, ExtraRight = 0, ExtraTop = 0, ExtraBottom = 0;

  // Pending segment and line state.
  QString Pending;
  int Precision = -1;
  bool LineStarted = false;
  bool InverseFlag = false;
  int FieldWidthValue = 0;
  bool NoTopBorder = false, NoBottomBorder = false;
  bool GridBoxes = false;
  std::vector<int> Boundaries;  // from the left margin
  bool HeaderDone = false;      // the open page got its header
  int DevicePages = 1;          // pages of the job so far, the open one included
  std::shared_ptr<WINPRINT_FONT> Font;
  QHash<QString, std::shared_ptr<WINPRINT_FONT>> FontCache;
  QString PainterFontKey;
  double PainterPenWidth = -1;  // 0 text pen, above 0 a line pen, -1 none yet
  QColor PainterPenColour;
  QColor TextColour = Qt::black;
};

// The extra margins in millimetres: "Software\Pemberlyx\Winprint" under HKEY_CURRENT_USER when
// "Extra X Left" is there, else under HKEY_LOCAL_MACHINE; 0 for what is not stored.
void GetPrinterExtraMargins(int16_t *left, int16_t *right, int16_t *top, int16_t *bottom);
// A printer set up for the named printer with the orientation applied (0 portrait, 1 landscape,
// 2 the printer's own); null when there is no such printer.
std::unique_ptr<QPrinter> GetPrinterDevMode(const QString &printerName, int orientation);
bool GetDefaultPrinterName(QString &name);
// Line height (cell height, internal and external leading) of a font on a device, logical units.
int GetFontLineHeight(const QPaintDevice *device, int size, int style, const QString &face, bool metric);
// A list cell read as a number with the user's separators; 0 for an empty cell.
double GetListItemDouble(const QAbstractItemView *list, int item, int column);
