#pragma once
// FORM runs a form template: key=value statements that draw texts, boxes, lines and pictures,
// set fonts, colours and positions, compute with integer variables, test conditions and repeat
// blocks. It draws only through FORM_DEVICE in 0.1 mm units and knows nothing of certificates:
// an owner (a subclass) supplies variables, conditions and page filtering through the virtual
// hooks and drives the run page by page. Owned by its owner; user-interface thread (or one
// other thread at a time).
//
//   start a document (StartOnDC / StartPrinting), set variables, then
//   while (!form.IsDone()) form.Run();   // feeding loops through InLoop/LoopEnded/FinishLoop
//   form.CloseOutput(true);
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "certificates/configfile.h"
#include "certificates/form_device.h"
#include "certificates/form_printer_setup.h"

class LOG;
class FORM_ARGS;
class QObject;

class FORM : public CONFIGFILE {
 public:
  // One "font" statement.
  struct FONT_NAME {
    QString Face;
    int32_t Number = 0;
    bool Bold = false;
    bool Italic = false;
    int16_t Angle = 0;
    int32_t CharSet = 0;
    friend bool operator==(const FONT_NAME &, const FONT_NAME &) = default;
  };
  struct VAR_DATA {
    QString Value;
    bool Keep = false;
  };

  // A document never has more pages than this: a page break met on every pass stops here.
  static constexpr int32_t MAX_PAGES = 500;
  // Statements read in one document before it is taken as never ending (a loop that nobody
  // finishes). A certificate needs a few ten thousand.
  static constexpr int64_t DEFAULT_STATEMENT_BUDGET = 1'000'000;
  // A variable never grows past this many characters: an append beyond it stops the document.
  // A certificate's variables hold a line or two.
  static constexpr qsizetype MAX_VARIABLE_TEXT = 65'536;
  // Characters the variable references of one document may expand to (each reference counts
  // its own length and the value put in its place) before the document is stopped. A
  // certificate expands about ten thousand.
  static constexpr int64_t DEFAULT_EXPANSION_BUDGET = 4'000'000;

  FORM();
  // Closes the output (finishing the jobs). A preview device must still exist then.
  ~FORM() override;

  // ---- Hooks for the owner ----
  // Ends the page and starts the template again from the top (a new pass, one page).
  virtual void Restart(bool run);
  virtual bool DrawRawText(const QString &text);
  // A named condition of "if"/"ifnot" (one that does not start with '(').
  virtual bool TestCondition(const QString &condition);
  virtual void UserDraw(const QString &name);
  virtual void OnFontMissing(const QString &face);
  // Called before a picture is loaded; may change the path; false skips the picture.
  virtual bool AcceptPictureFile(QString &path);
  virtual void BeginDocument(const QString &title);
  // True when texts are drawn during the run and IsPageVisible decides what is drawn.
  virtual bool UsesPageFilter();
  virtual bool LookupVariable(const QString &name, QString &value);
  virtual bool IsPageVisible();
  // The template was stopped (page cap, statement budget): the owner shows the message.
  virtual void OnTemplateStopped(const QString &message);

  // ---- Running ----
  void Run();
  // Executes the current statement unless it is a text statement; true stops the run.
  bool ExecuteStatement();
  void UseFileCache() { UseCache = true; }
  // Pictures are copied into the "Form Cache" folder of the private temporary folder and drawn
  // from there (off until turned on).
  void UseFormCache(bool on = true) { UseFormCacheFlag = on; }
  bool IsDone() const { return Done; }
  bool InLoop() const { return InLoopFlag; }
  bool LoopEnded() const { return LoopEndedFlag; }
  void FinishLoop() { FinishLoopFlag = true; }
  const QString &GetPrinterName() const { return PrinterName; }
  void SetOffset(int32_t x, int32_t y);
  void SetLog(LOG *log) { Log = log; }
  void SetPreviewMapMode(int mode) { PreviewMapMode = mode; }
  void SetStatementBudget(int64_t budget) { StatementBudget = budget; }
  void SetExpansionBudget(int64_t budget) { ExpansionBudget = budget; }
  const QString &GetTemplatePath() const { return TemplatePath; }

  // ---- Documents, devices and pages ----
  // One document on a device the caller keeps (a screen or preview); runs the template up to
  // its first stop. False when the template has no statement.
  bool StartOnDC(FORM_DEVICE *device, const QString &path);
  // One document on printer jobs, a device per copy (owned from now on). printerName names the
  // queue for GetPrinterName and the log. False when the template has no statement, there is no
  // device or a job cannot start.
  bool StartPrinting(std::vector<std::unique_ptr<FORM_DEVICE>> devices, const QString &path,
                     const QString &title, const QString &printerName);
  // One document on a printer: the named one, or the one the user picks in the print dialog
  // (empty name), one job per copy. orientation 0 portrait, 1 landscape, 2 as set up; the page
  // range is what the dialog offers; duplex 'V' or 'H'. False when the template has no
  // statement, the dialog is cancelled, no copies are chosen or no job can start.
  bool Print(const QString &printerName, const QString &path, const QString &title, LOG *log, int copies,
             int orientation, int firstPage, int lastPage, QObject *parent, char16_t duplex);
  // While on, Print makes devices that only measure with the printer's metrics (a pass that
  // counts pages): no job is opened and nothing is printed.
  void SetCountingPass(bool on) { CountingPass = on; }
  // The setup Print uses; by default one made by the installed factory.
  void SetPrinterSetup(std::unique_ptr<FORM_PRINTER_SETUP> setup) { PrinterSetup = std::move(setup); }
  static void SetPrinterSetupFactory(FORM_PRINTER_SETUP_FACTORY factory);
  // Ends the document: finishes the jobs or (finish false) abandons them. True when every job
  // was finished (nothing to finish counts as finished); an abandoned job never is.
  bool CloseOutput(bool finish);
  // After a CloseOutput that answered false: a job had no page in the range the user chose.
  bool HadJobWithoutPage() const { return JobWithoutPage; }
  bool AbortOutput() { return CloseOutput(false); }
  void EnsurePageStarted();
  int32_t ToDeviceY(int32_t y) const;

  // ---- Variables and expressions ----
  // Integer arithmetic left to right without precedence, 32-bit two's complement (wrapping);
  // a division by 0, and the smallest integer divided by -1, give 0.
  int32_t Evaluate(QStringView expression);
  void SetVariableText(const QString &name, const QString &text, bool keep);
  void SetVariable(const QString &name, int32_t value, bool keep);
  int32_t GetVariableInt(const QString &name) const;
  // Replaces %name~ references (the owner's variables first, then the form's) and "%%"; the
  // result is cut to the text buffer. Nothing past the buffer is expanded, and a document whose
  // references expand past its budget is stopped.
  void ExpandVariables(QString &text);

  // ---- Fonts, texts and pictures ----
  void SelectFont(int32_t number, int32_t size);
  const FORM_FONT *GetFont(int32_t number, int32_t size);
  int32_t GetTextWidth(QStringView text);
  // The Form Cache: path becomes the copy in the cache folder when one can be had.
  void CachePictureFile(QString &path);
  // The cache folder ("Form Cache" in the private temporary folder), made when missing; empty
  // when there is no temporary folder.
  static QString FormCacheFolder();
  // Forgets which sources were copied since the program started (for tests).
  static void ResetFormCacheSources();

 protected:
  std::vector<FORM_DEVICE *> Devices;
  LOG *Log = nullptr;

 private:
  enum TEXT_KIND { TEXT_PLAIN, TEXT_LIMIT, TEXT_FIT, TEXT_WRAP };
  using HANDLER = bool (FORM::*)(const FORM_ARGS &);
  struct STATEMENT_ENTRY {
    QStringView Keyword;
    HANDLER Handler;
  };
  static const STATEMENT_ENTRY Statements[];

  // form.cpp: the run
  bool NextStatement();
  void StopDocument(const QString &message);
  bool Dispatch(const FORM_ARGS &args);
  void ResetLayout();
  bool StartJobs(std::vector<std::unique_ptr<FORM_DEVICE>> devices, const QString &title,
                 const QString &printerName);
  static bool IsTextStatement(QStringView key, TEXT_KIND &kind);

  // form_flow.cpp: conditions, loops, variables statements
  bool EvaluateCondition(const QString &condition);
  QString ConditionOperand(QStringView operand, bool right);
  void SkipBlock(const QString &text, bool elseEnds);
  bool OperandValue(QStringView operand, int32_t &value);
  void StoreVarValue(const QString &name, const QString &value);
  int32_t MeasureLines(QStringView rest);
  int32_t MeasureWidth(QStringView rest);
  bool DoIf(const FORM_ARGS &args);
  bool DoIfNot(const FORM_ARGS &args);
  bool DoElse(const FORM_ARGS &args);
  bool DoEndIf(const FORM_ARGS &args);
  bool DoLoop(const FORM_ARGS &args);
  bool DoLoopYInc(const FORM_ARGS &args);
  bool DoLoopYValue(const FORM_ARGS &args);
  bool DoFinishLoop(const FORM_ARGS &args);
  bool DoNewPage(const FORM_ARGS &args);
  bool DoSection(const FORM_ARGS &args);
  bool DoVar(const QString &name);
  bool DoVars(const QString &name);
  bool DoAppend(const FORM_ARGS &args);
  bool DoUserDraw(const FORM_ARGS &args);
  bool DoTrace(const FORM_ARGS &args);
  void EndLoopPass();

  // form_text.cpp: text statements and their settings
  void ParseTextStatement(TEXT_KIND kind);
  void DrawTextStatement(const QString &text);
  void DrawLimitedText(FORM_DEVICE &device, const QString &text, int32_t x, int32_t y);
  void DrawWrappedText(FORM_DEVICE &device, const QString &text, int32_t x, int32_t y);
  void DrawPiecedText(FORM_DEVICE &device, const QString &text, int32_t x, int32_t y);
  unsigned JustifyFlags() const;
  int32_t OpenBottom() const;
  bool DoPos(const FORM_ARGS &args);
  bool DoJustify(const FORM_ARGS &args);
  bool DoTextColour(const FORM_ARGS &args);
  bool DoOrigin(const FORM_ARGS &args);
  bool DoMargin(const FORM_ARGS &args);

  // form_drawing.cpp: shapes, pens, fonts and pictures
  bool LoopOffsetsActive() const;
  FORM_POINT ToDevice(int32_t x, int32_t y) const;
  FORM_RECT DeviceRect(const FORM_ARGS &args, int first);
  void WithLinePen(const std::function<void(FORM_DEVICE &)> &draw);
  bool DoBox(const FORM_ARGS &args);
  bool DoFilledBox(const FORM_ARGS &args);
  bool DoRoundedBox(const FORM_ARGS &args);
  bool DoEllipse(const FORM_ARGS &args);
  bool DoArc(const FORM_ARGS &args);
  bool DoLine(const FORM_ARGS &args);
  bool DoPicture(const FORM_ARGS &args);
  bool DoLineWidth(const FORM_ARGS &args);
  bool DoLineColour(const FORM_ARGS &args);
  bool DoFont(const FORM_ARGS &args);
  bool DoSetFont(const FORM_ARGS &args);

  QString TextBuffer;
  std::vector<std::unique_ptr<FORM_DEVICE>> OwnedDevices;
  // The picture the first device loaded last, kept until the output closes: a header's logo is
  // read and decoded once per document, not once per page, and a PDF holds it once.
  QString LoadedPicturePath;
  std::unique_ptr<FORM_PICTURE> LoadedPicture;
  char16_t Justification = u'L';
  int32_t X = 0;
  int32_t Y = 0;
  bool PrinterFlag = true;
  int64_t LoopStartPosition = 0;
  int32_t LoopColumnStep = 0;
  int32_t LoopRowStep = 0;
  int32_t LoopColumnCount = 1;
  int32_t LoopRowCount = 1;
  bool Done = true;
  bool InLoopFlag = false;
  bool LoopEndedFlag = false;
  bool FinishLoopFlag = false;
  bool StatementPending = false;
  bool SkippingSection = false;
  bool PageStarted = false;
  int32_t LoopColumn = 0;
  int32_t LoopRow = 0;
  int16_t Copies = 0;
  int32_t PageHeight = 0;
  std::vector<FONT_NAME> FontNames;
  std::vector<std::unique_ptr<FORM_FONT>> LoadedFonts;
  QHash<QString, VAR_DATA> Variables;
  bool PenChanged = false;   // a linewidth pen replaced the devices' own
  bool FontChanged = false;  // a form font replaced the devices' own
  bool TopLeftOrigin = false;
  bool ShrinkToFit = false;
  int32_t WidthLimit = -1;
  int32_t WrapWidth = -1;
  int32_t MaxLines = -1;
  TEXT_KIND TextKind = TEXT_PLAIN;
  COLORREF TextColour = 0;
  COLORREF LineColour = 0;
  int32_t LineWidth = 0;
  FORM_PEN CurrentPen;
  int32_t CurrentFontSize = 0;
  int32_t CurrentFontNumber = 0;
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;
  bool UseCache = false;
  bool UseFormCacheFlag = false;
  bool CountingPass = false;
  std::unique_ptr<FORM_PRINTER_SETUP> PrinterSetup;
  QString PrinterName;
  const FORM_FONT *CurrentFont = nullptr;
  const FORM_FONT *AlternateFont = nullptr;
  int Orientation = 2;
  int PreviewMapMode = FORM_MM_LOMETRIC;
  bool DrawingAllowed = true;
  bool JobsStarted = false;
  bool JobWithoutPage = false;
  // Guards against templates and owners that never end.
  QString TemplatePath;
  int32_t PageCount = 0;
  int64_t StatementCount = 0;
  int64_t StatementBudget = DEFAULT_STATEMENT_BUDGET;
  int64_t ExpansionCount = 0;
  int64_t ExpansionBudget = DEFAULT_EXPANSION_BUDGET;
  bool Stopped = false;
};

// 32-bit two's-complement arithmetic without undefined behaviour, for template numbers.
namespace FORM_MATH {
inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t Div(int32_t a, int32_t b) { return (b == 0 || (b == -1 && a == INT32_MIN)) ? 0 : a / b; }
}  // namespace FORM_MATH

// A colour text of the templates, hexadecimal RRGGBB, as a COLORREF.
COLORREF ParseFormColour(QStringView text);
