// CAL_CERT_FORM: loading the certificate, the counting and drawing passes, printing and the
// print-time stamp. The template's conditions and variables are in cal_cert_variables.cpp.
#include "certificates/cal_cert_form.h"

#include <QFileInfo>
#include <QtDebug>

#include "certificates/cert_files.h"
#include "database/connection_pool.h"
#include "database/query_ostrstream.h"
#include "database/system_parameters.h"
#include "foundation/dates.h"
#include "foundation/edition.h"
#include "foundation/wformat.h"

namespace {

struct SERVICES {
  CAL_CERT_FORM::MARGINS_SOURCE Margins;
  CAL_CERT_FORM::LANGUAGE_SOURCE Language;
  CAL_CERT_FORM::MESSAGE_HANDLER Messages;
};

SERVICES &Services() {
  static SERVICES services;
  return services;
}

QString CurrentLanguage() {
  QString language;
  if (Services().Language)
    language = Services().Language();
  else
    GetSystemParameter(u"LANGUAGE"_qs, language);
  return language.isEmpty() ? u"ENG"_qs : language;
}

}  // namespace

void CAL_CERT_FORM::SetMarginsSource(MARGINS_SOURCE source) { Services().Margins = std::move(source); }
void CAL_CERT_FORM::SetLanguageSource(LANGUAGE_SOURCE source) { Services().Language = std::move(source); }
void CAL_CERT_FORM::SetMessageHandler(MESSAGE_HANDLER handler) { Services().Messages = std::move(handler); }
QString CAL_CERT_FORM::GetLanguage() { return CurrentLanguage(); }

CAL_CERT_FORM::CAL_CERT_FORM() : CreationTime(Time64Now()) { UseFileCache(); }

// The extra records go with their pointers; the output is closed by FORM.
CAL_CERT_FORM::~CAL_CERT_FORM() = default;

void CAL_CERT_FORM::Fail(const QString &message) {
  LastError = message;
  // A window repaints often: what goes wrong on its device is said once.
  if (!ToPrinter && message == LastShown) return;
  LastShown = message;
  qWarning("%s", qUtf8Printable(message));
  if (MessagesHeld)
    HeldMessage = message;
  else
    ShowMessage(message);
}

void CAL_CERT_FORM::ShowMessage(const QString &message) {
  if (Services().Messages) Services().Messages(message);
}

void CAL_CERT_FORM::ReadOptions() {
  GetSystemParameter(u"Standard"_qs, Standard);
  GetSystemParameter(u"CompanyName"_qs, CompanyName);
  GetSystemParameter(u"Header1"_qs, Header1);
  GetSystemParameter(u"Header2"_qs, Header2);
  GetSystemParameter(u"Header3"_qs, Header3);
  GetSystemParameter(u"LabNumber"_qs, LabNumber);
  int16_t signature = 0;
  AddSignature = GetSystemParameterShort(u"AddSignature"_qs, signature) && signature != 0;
  ImageLeft = ImageTop = 0.1;
  GetSystemParameterDouble(u"ImageLeft"_qs, ImageLeft);
  GetSystemParameterDouble(u"ImageTop"_qs, ImageTop);
  ImageWidth = EDITION::IsQuorin() ? 4 : EDITION::IsZentu() ? 5 : 3;
  GetSystemParameterDouble(u"ImageWidth"_qs, ImageWidth);
  if (!GetSystemParameter(u"LogoFilename"_qs, LogoFileName)) LogoFileName = CERT_FILES::DefaultLogoPath();
  for (int i = 0; i < EXTRA_TEXTS; ++i) {
    QString &text = ExtraTexts[size_t(i)];
    GetSystemParameter(WFormat("ExtraTxt%d", i), text);
    uint16_t include = 1;
    GetSystemParameterUShort(WFormat("IncTxt%d", i), include);
    if (include == 0) text.clear();
  }
}

bool CAL_CERT_FORM::LoadCertificate(int32_t certificateNumber) {
  LastError.clear();
  CertificateNumber = certificateNumber;
  ExtraFailed = false;
  for (auto &extra : Extras) extra.reset();
  ReadOptions();
  const bool missing = Main.Load(certificateNumber, 0);
  MainResult = Main.GetLoadResult();
  if (certificateNumber == 0) return missing;
  if (MainResult == CERT_TEST_DATA::NOT_FOUND) {
    Fail(WFormat("Certificate %ld was not found.", certificateNumber));
    return true;
  }
  if (MainResult == CERT_TEST_DATA::FAILED) {
    Fail(WFormat("Certificate %ld could not be read.", certificateNumber));
    return true;
  }
  for (int k = 1; k <= EXTRA_RECORDS; ++k) {
    auto record = std::make_unique<CERT_TEST_DATA>();
    record->Load(certificateNumber, k);
    if (record->GetLoadResult() == CERT_TEST_DATA::LOADED) Extras[size_t(k - 1)] = std::move(record);
    // Half a certificate is never printed: an extra result that cannot be read fails it whole.
    if (record && record->GetLoadResult() == CERT_TEST_DATA::FAILED) ExtraFailed = true;
  }
  if (ExtraFailed) Fail(WFormat("Certificate %ld could not be read.", certificateNumber));
  return false;
}

const CERT_TEST_DATA *CAL_CERT_FORM::GetExtraRecord(int number) const {
  return number >= 1 && number <= EXTRA_RECORDS ? Extras[size_t(number - 1)].get() : nullptr;
}

int32_t CAL_CERT_FORM::ClampPage(int32_t page) const {
  return TotalPages != -1 && page > TotalPages ? TotalPages : page;
}

bool CAL_CERT_FORM::Output(bool choosePrinter, QString &printerName, FORM_DEVICE *device) {
  if (InOutput) return false;
  InOutput = true;
  const bool output = OutputOnce(choosePrinter, printerName, device);
  InOutput = false;
  return output;
}

bool CAL_CERT_FORM::OutputOnce(bool choosePrinter, QString &printerName, FORM_DEVICE *device) {
  TemplatePath = CERT_FILES::TemplatePath();
  if (!device && printerName.compare(u"NONE", Qt::CaseInsensitive) == 0) return true;
  // Only number 0 may show sample data: a certificate that is missing or unreadable (already
  // reported at its load) prints nothing.
  if (CertificateNumber != 0 && (MainResult != CERT_TEST_DATA::LOADED || ExtraFailed)) return false;
  LastError.clear();
  ToPrinter = device == nullptr;
  if (!QFileInfo(TemplatePath).isFile()) {
    Fail(WFormat("The certificate template %s was not found.", TemplatePath));
    return false;
  }
  Language = CurrentLanguage();
  if (TotalPages == -1) {
    if (!RunTemplate(choosePrinter, printerName, device, true)) return false;
    TotalPages = PageNumber;
  }
  if (!RunTemplate(choosePrinter && printerName.isEmpty(), printerName, device, false)) return false;
  if (device) {
    // The device belongs to the caller's paint: nothing of the form may point at it afterwards.
    CloseOutput(true);
    return true;
  }
  if (!CloseOutput(true)) {
    if (HadJobWithoutPage())
      Fail(WFormat("Certificate %ld has no page in the range chosen: nothing was printed.", CertificateNumber));
    else
      Fail(WFormat("Certificate %ld was not printed on %s.", CertificateNumber, printerName));
    return false;
  }
  StampPrintTime();
  return true;
}

bool CAL_CERT_FORM::StartDocument(bool choosePrinter, QString &printerName, FORM_DEVICE *device) {
  ToPrinter = device == nullptr;
  if (device) {
    SetOffset(0, 0);
    // False also for a template that ran to its end at once; the device then holds its pages.
    return StartOnDC(device, TemplatePath) || !Devices.empty();
  }
  int16_t left = 0, top = 0;
  if (Services().Margins) Services().Margins(left, top);
  SetOffset(left * 10, top * 10);
  SetCountingPass(Counting);
  const bool started = Print(choosePrinter ? QString() : printerName, TemplatePath,
                             WFormat("Certificate %ld", CertificateNumber), nullptr, 1, 0, 1, 2, nullptr, 0);
  SetCountingPass(false);
  if (!GetPrinterName().isEmpty()) printerName = GetPrinterName();
  return started || !Devices.empty();
}

bool CAL_CERT_FORM::RunTemplate(bool choosePrinter, QString &printerName, FORM_DEVICE *device,
                                bool counting) {
  TestPointIndex = 0;
  BlockIndex = 0;
  PageNumber = 1;
  Counting = counting;
  TemplateStopped = false;
  const bool askUser = !device && (choosePrinter || printerName.isEmpty());
  const bool started = StartDocument(choosePrinter, printerName, device);
  if (!started || TemplateStopped) {
    AbortOutput();
    // A cancelled print dialog is the user's choice; anything else is said.
    if (TemplateStopped || askUser) return false;
    if (device)
      Fail(WFormat("The certificate template %s cannot be run.", TemplatePath));
    else
      Fail(WFormat("Certificate %ld cannot be printed on %s.", CertificateNumber, printerName));
    return false;
  }
  SetVariable(u"dotail"_qs, 1, true);
  SetVariable(u"doopt"_qs, 1, true);
  SetVariable(u"dofooter"_qs, 1, true);
  RunBlocks();
  if (TemplateStopped) {
    // A document cut short is never printed.
    AbortOutput();
    return false;
  }
  if (counting) AbortOutput();
  return true;
}

// Feeds the template's loop once per test point of the main record, in every block; leaving a
// loop moves on to the next block (main record, extra results 1 to 4, closing blocks).
void CAL_CERT_FORM::RunBlocks() {
  const int32_t n = Main.TestPointCount;
  while (!IsDone()) {
    if (n <= 0) {
      // Without test points each loop makes its one pass and is left at once; every call runs
      // on, so the document always ends.
      if (InLoop() && LoopEnded()) {
        FinishLoop();
        ++BlockIndex;
      }
      Run();
      continue;
    }
    while (!IsDone() && TestPointIndex < n) {
      if (InLoop() && LoopEnded()) {
        ++TestPointIndex;
        if (TestPointIndex < n)
          Run();
        else
          FinishLoop();
      } else {
        Run();
      }
    }
    TestPointIndex = -1;
    ++BlockIndex;
  }
}

void CAL_CERT_FORM::Restart(bool run) {
  ++PageNumber;
  FORM::Restart(run);
}

bool CAL_CERT_FORM::IsPageVisible() {
  if (Counting) return false;
  return ToPrinter || PageNumber == PageToShow;
}

void CAL_CERT_FORM::OnTemplateStopped(const QString &message) {
  TemplateStopped = true;
  Fail(message);
}

bool CAL_CERT_FORM::StampPrintTime() {
  const TIME64 now = Time64Now();
  DB_FAULT fault = DB_FAULT::NONE;
  {
    POOLED_CONNECTION db;
    DB_FAULT_SCOPE faults(*db);
    // Local time written by the builder, as every other time in the database.
    QUERY_OSTRSTREAM q(db->Dialect());
    q << "update certificate_tests2 set print_time=" << AsDateTime << now
      << " where certificate_number=" << CertificateNumber;
    if (db->Execute(q, u"CALIBRATE-23"_qs)) {
      Main.PrintTime = now;
      return true;
    }
    fault = faults.Fault();
  }
  // The paper is out, but the certificate does not show it printed: the user is told so, once
  // (a statement's own failure was reported by the data-access layer).
  if (fault != DB_FAULT::NONE)
    Fail(WFormat("Certificate %ld was printed, but its print time could not be stored: %s.\n\n%s",
                 CertificateNumber, DescribeDatabaseFault(fault), DatabaseFaultAdvice(fault)));
  return false;
}
