/*
 * Interprets a form template and manages the output it draws on. A start method closes the
 * previous output, resets the state, opens the template and hands over to BeginDocument, which
 * starts the jobs and makes the first Run. Run then takes statements one by one: texts are handled
 * in place, the others go through ExecuteStatement and Dispatch to a handler, which can ask for a
 * stop. The owner calls Run again after each stop, and the flags for loops, sections and the
 * pending statement carry the position from one call to the next. CloseOutput ends the jobs and
 * releases what belongs to the document.
 */
#include "certificates/form.h"

#include <QtDebug>

#include "certificates/form_args.h"
#include "foundation/cruntime.h"
#include "foundation/log.h"
#include "foundation/wformat.h"

// Only statements with a plain keyword are listed. Run picks out the text statements,
// ExecuteStatement handles "section", and Dispatch handles "var" and "vars" because their key also
// contains a name.
const FORM::STATEMENT_ENTRY FORM::Statements[] = {
    {u"box", &FORM::DoBox},
    {u"filledbox", &FORM::DoFilledBox},
    {u"roundedbox", &FORM::DoRoundedBox},
    {u"ellipse", &FORM::DoEllipse},
    {u"arc", &FORM::DoArc},
    {u"line", &FORM::DoLine},
    {u"picture", &FORM::DoPicture},
    {u"userdraw", &FORM::DoUserDraw},
    {u"trace", &FORM::DoTrace},
    {u"if", &FORM::DoIf},
    {u"ifnot", &FORM::DoIfNot},
    {u"else", &FORM::DoElse},
    {u"endif", &FORM::DoEndIf},
    {u"font", &FORM::DoFont},
    {u"setfont", &FORM::DoSetFont},
    {u"pos", &FORM::DoPos},
    {u"origin", &FORM::DoOrigin},
    {u"textcolour", &FORM::DoTextColour},
    {u"linecolour", &FORM::DoLineColour},
    {u"linewidth", &FORM::DoLineWidth},
    {u"justify", &FORM::DoJustify},
    {u"margin", &FORM::DoMargin},
    {u"loop", &FORM::DoLoop},
    {u"loopyinc", &FORM::DoLoopYInc},
    {u"loopyvalue", &FORM::DoLoopYValue},
    {u"finishloop", &FORM::DoFinishLoop},
    {u"newpage", &FORM::DoNewPage},
    {u"append", &FORM::DoAppend},
};

FORM::FORM() {
  Variables.reserve(10);
  TextBuffer.reserve(int(CONFIGFILE_MAX_STATEMENT) + 1);
}

// After an explicit CloseOutput this finds no devices and ends no job twice.
FORM::~FORM() { CloseOutput(true); }

// ---- Hooks: what a form without an owner does ----

bool FORM::DrawRawText(const QString &) { return false; }
bool FORM::TestCondition(const QString &) { return false; }
void FORM::UserDraw(const QString &) {}
void FORM::OnFontMissing(const QString &) {}
bool FORM::AcceptPictureFile(QString &) { return true; }
// False makes Run return at each text statement, leaving the text to the owner.
bool FORM::UsesPageFilter() { return false; }
bool FORM::LookupVariable(const QString &, QString &) { return false; }
bool FORM::IsPageVisible() { return true; }
void FORM::OnTemplateStopped(const QString &) {}

// ---- The run ----

bool FORM::IsTextStatement(QStringView key, TEXT_KIND &kind) {
  if (IsKeyword(key, QStringView(u"text"))) {
    kind = TEXT_PLAIN;
  } else if (IsKeyword(key, QStringView(u"limittext"))) {
    kind = TEXT_LIMIT;
  } else if (IsKeyword(key, QStringView(u"fittext"))) {
    kind = TEXT_FIT;
  } else if (IsKeyword(key, QStringView(u"wordwraptext"))) {
    kind = TEXT_WRAP;
  } else {
    // kind is left unset here, so it may be read only after a true answer.
    return false;
  }
  return true;
}

// Continues where the last call stopped and returns at the next stop, at the end of the template
// or when the document is stopped.
void FORM::Run() {
  if (Done || Stopped) return;
  if (IsEnd()) {
    // Nothing left to read is the end of the document; an owner waiting for IsDone must see it.
    Done = true;
    return;
  }
  // The owner decides between two runs whether the loop goes on. FinishLoop lets reading continue
  // past the loop; otherwise the reader jumps back and NextStatement below reads the loop's first
  // statement again.
  if (InLoopFlag && LoopEndedFlag) {
    if (FinishLoopFlag) {
      InLoopFlag = LoopEndedFlag = FinishLoopFlag = false;
    } else {
      Seek(LoopStartPosition);
    }
  }
  // Open and Rewind have already read the first statement; reading on here would skip it.
  if (StatementPending) {
    StatementPending = false;
  } else if (!NextStatement()) {
    return;
  }
  while (!IsEnd()) {
    bool stop = false;
    TEXT_KIND kind;
    if (!SkippingSection && IsTextStatement(GetKey(), kind)) {
      ParseTextStatement(kind);
      // Without a page filter the owner sees each text as a stop and the next run passes it.
      if (!UsesPageFilter()) return;
      // Expansion can use up its budget and stop the document, so Stopped is tested before
      // drawing.
      ExpandVariables(TextBuffer);
      if (!Stopped && IsPageVisible()) DrawTextStatement(TextBuffer);
    } else {
      stop = ExecuteStatement();
    }
    if (Stopped) return;
    if (stop) {
      // Marks the end at once, so the owner's loop does not need another run to learn of it.
      if (IsEnd()) Done = true;
      return;
    }
    if (!NextStatement()) return;
  }
  Done = true;
}

bool FORM::ExecuteStatement() {
  const FORM_ARGS args(GetValue());
  bool stop = false;
  if (!SkippingSection) {
    DrawingAllowed = !UsesPageFilter() || IsPageVisible();
    stop = Dispatch(args);
  }
  // A handler may leave the reader at its end. Answering true then makes Run set Done.
  if (IsEnd()) return true;
  // Tested even while skipping, as this is what ends a skipped section: "section=end" turns
  // skipping off and any other value turns it on.
  if (IsKeyword(GetKey(), QStringView(u"section"))) SkippingSection = !CRT::EqualsNoCase(args[0], u"end");
  return stop;
}

bool FORM::Dispatch(const FORM_ARGS &args) {
  const QString &key = GetKey();
  // "var name" and "vars name": the variable's name is part of the key.
  if (CRT::CompareNoCaseN(key, u"vars ", 5) == 0)
    return DoVars(TrimSpaceView(QStringView(key).mid(5)).toString());
  if (CRT::CompareNoCaseN(key, u"var ", 4) == 0)
    return DoVar(TrimSpaceView(QStringView(key).mid(4)).toString());
  for (const STATEMENT_ENTRY &entry : Statements)
    if (IsKeyword(key, entry.Keyword)) return (this->*entry.Handler)(args);
  // An unknown keyword is ignored and the run goes on.
  return false;
}

// Every statement the form reads counts toward the document's budget, so neither a loop that
// no owner finishes nor a template that keeps passing over itself can run for ever.
bool FORM::NextStatement() {
  if (Stopped) return false;
  ReadNext();
  // With a budget of 3 the third read passes and the fourth stops the document. True does not mean
  // a statement was found; Run checks IsEnd for that.
  if (++StatementCount <= StatementBudget) return true;
  StopDocument(WFormat("Form template %s stopped after %I64d statements: it never reached its end.",
                       TemplatePath, StatementBudget));
  return false;
}

void FORM::StopDocument(const QString &message) {
  // Done ends the owner's loop, while Stopped blocks Run, NextStatement and Restart until
  // ResetLayout clears it. Both are set before the hook is called, so the owner sees the final
  // state there.
  Stopped = true;
  Done = true;
  if (Log)
    Log->Write(message);
  else
    qWarning("%s", qUtf8Printable(message));
  OnTemplateStopped(message);
}

void FORM::Restart(bool run) {
  if (Stopped) return;
  if (PrinterFlag && PageStarted)
    for (FORM_DEVICE *device : Devices) device->EndPage();
  PageStarted = false;
  // PageCount starts at 1 and grows with each restart, so page 500 is still made and the restart
  // after it is refused.
  if (PageCount >= MAX_PAGES) {
    StopDocument(WFormat("Form template %s stopped at %d pages: a page break is met on every pass.",
                         TemplatePath, MAX_PAGES));
    return;
  }
  ++PageCount;
  // The statement and expansion counts are not reset here: their budgets cover the whole document,
  // not one page.
  Rewind();
  Done = false;
  SkippingSection = false;
  InLoopFlag = LoopEndedFlag = FinishLoopFlag = false;
  LoopColumn = LoopRow = 0;
  StatementPending = true;
  if (run) Run();
}

// ---- Documents ----

void FORM::ResetLayout() {
  LoopColumn = LoopRow = 0;
  LoopColumnStep = LoopRowStep = 0;
  LoopColumnCount = LoopRowCount = 1;
  SkippingSection = false;
  PageStarted = false;
  // Remains true until BeginDocument has a statement to run, so a template that fails to open
  // leaves the form done.
  Done = true;
  Copies = 1;
  SetVariable(QStringLiteral("LoopXCount"), 0, false);
  SetVariable(QStringLiteral("LoopYCount"), 0, false);
  SetVariable(QStringLiteral("IsPDF"), 0, false);
  PrinterFlag = false;
  Orientation = 2;
  PageCount = 1;
  StatementCount = 0;
  ExpansionCount = 0;
  Stopped = false;
  JobsStarted = false;
}

bool FORM::StartOnDC(FORM_DEVICE *device, const QString &path) {
  // Must come before ResetLayout, which clears the flags that tell CloseOutput a printer job or
  // page is still open.
  CloseOutput(true);
  if (!device) return false;
  ResetLayout();
  TemplatePath = path;
  if (!Open(path, UseCache)) return false;
  Devices = {device};
  BeginDocument(QString());
  return !Done;
}

bool FORM::StartPrinting(std::vector<std::unique_ptr<FORM_DEVICE>> devices, const QString &path,
                         const QString &title, const QString &printerName) {
  CloseOutput(true);
  ResetLayout();
  TemplatePath = path;
  // The devices were taken by value, so they are destroyed on this return.
  if (!Open(path, UseCache)) return false;
  return StartJobs(std::move(devices), title, printerName);
}

bool FORM::StartJobs(std::vector<std::unique_ptr<FORM_DEVICE>> devices, const QString &title,
                     const QString &printerName) {
  PrinterName = printerName;
  PrinterFlag = true;
  LoadedPicture.reset();  // loaded by another device
  LoadedPicturePath.clear();
  Copies = int16_t(std::min<size_t>(devices.size(), INT16_MAX));
  for (auto &device : devices) {
    // The first null device ends the list; those after it are not used.
    if (!device) break;
    // The plain pointer is taken before the move below empties the owning one.
    Devices.push_back(device.get());
    OwnedDevices.push_back(std::move(device));
  }
  if (Devices.empty()) {
    if (Log) Log->Printf("Cannot create DC[0] for Queue %s.", printerName);
    return false;
  }
  BeginDocument(title);
  return !Done;
}

void FORM::BeginDocument(const QString &title) {
  FinishLoopFlag = false;
  if (Devices.empty()) return;
  Justification = u'L';
  InLoopFlag = LoopEndedFlag = FinishLoopFlag = false;
  if (IsEnd()) return;
  PageStarted = false;
  Done = false;
  // A preview takes its page height from its device too (an A4 sheet on screen), so the
  // bottom-left origin means the same on paper and on screen.
  PageHeight = Devices.front()->GetPageHeight();
  if (PrinterFlag) {
    // Set before the first StartDoc, so CloseOutput also ends the jobs that did start when another
    // one fails.
    JobsStarted = true;
    for (FORM_DEVICE *device : Devices)
      if (!device->StartDoc(title.left(128))) Done = true;
  }
  if (!Done) {
    StatementPending = true;
    Run();
  }
}

// One flag covers the page on all devices; Restart and CloseOutput use it to tell whether a page
// needs ending.
void FORM::EnsurePageStarted() {
  if (PageStarted) return;
  for (FORM_DEVICE *device : Devices) {
    device->StartPage();
    device->SetMapMode(PrinterFlag ? FORM_MM_LOMETRIC : PreviewMapMode);
  }
  PageStarted = true;
}

bool FORM::CloseOutput(bool finish) {
  bool finished = true;
  JobWithoutPage = false;
  for (FORM_DEVICE *device : Devices) {
    // Pen and font are deselected while the devices and the loaded fonts still exist; both are
    // released further down.
    if (PenChanged) device->SelectPen(FORM_PEN());
    if (FontChanged) device->SelectFont(nullptr);
    if (PrinterFlag && JobsStarted) {
      if (PageStarted) device->EndPage();
      if (finish) {
        if (!device->EndDoc()) {
          finished = false;
          if (device->HadNoPage()) JobWithoutPage = true;
        }
      } else {
        device->AbortDoc();
        finished = false;
      }
    }
  }
  LoadedPicture.reset();
  LoadedPicturePath.clear();
  // Devices points into OwnedDevices for printer jobs, so the plain pointers go first.
  Devices.clear();
  OwnedDevices.clear();
  PenChanged = FontChanged = false;
  PageStarted = false;
  JobsStarted = false;
  CurrentPen = FORM_PEN();
  CurrentFont = AlternateFont = nullptr;
  LoadedFonts.clear();
  // Only variables set with keep survive into the next document.
  for (auto it = Variables.begin(); it != Variables.end();) {
    if (it->Keep)
      ++it;
    else
      it = Variables.erase(it);
  }
  return finished;
}

int32_t FORM::ToDeviceY(int32_t y) const {
  // Device y runs upward from the top edge, so points on the page are negative. With a page height
  // of 2970, y 100 becomes -100 from a top-left origin and -2870 from a bottom-left one.
  return TopLeftOrigin ? FORM_MATH::Sub(0, y) : FORM_MATH::Sub(y, PageHeight);
}

void FORM::SetOffset(int32_t x, int32_t y) {
  OffsetX = x;
  OffsetY = y;
}
