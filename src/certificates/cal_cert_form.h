#pragma once
// CAL_CERT_FORM prints one calibration certificate: a FORM that runs calcert2.txt over the
// certificate's main record and extra results, answering the template's block and page
// conditions and its variables, repeating the template's loop once per test point, counting the
// pages in a first pass and then drawing every page on a printer or one page on a screen device.
// After a print job was handed over it stamps the certificate's print time. Owned by the
// certificate view, the options preview or the calibration dialog; user-interface thread.
//
//   CAL_CERT_FORM form;  form.LoadCertificate(number);
//   QString printer;     form.Output(true, printer, nullptr);   // asks, prints, stamps
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "certificates/cert_test_data.h"
#include "certificates/form.h"

class CAL_CERT_FORM : public FORM {
 public:
  static constexpr int EXTRA_RECORDS = 4;
  static constexpr int EXTRA_TEXTS = 10;

  // Services of the layers above, installed at start-up (tests install their own): the printing
  // engine's extra left and top margins in millimetres (none: 0), the certificate language
  // (none: the system parameter LANGUAGE, "ENG" when empty) and where the form's messages go
  // (none: the log of qWarning only).
  using MARGINS_SOURCE = std::function<void(int16_t &left, int16_t &top)>;
  using LANGUAGE_SOURCE = std::function<QString()>;
  using MESSAGE_HANDLER = std::function<void(const QString &)>;
  static void SetMarginsSource(MARGINS_SOURCE source);
  static void SetLanguageSource(LANGUAGE_SOURCE source);
  static void SetMessageHandler(MESSAGE_HANDLER handler);
  // The certificate language the form prints in ("ENG" when none is set).
  static QString GetLanguage();

  CAL_CERT_FORM();
  ~CAL_CERT_FORM() override;

  // Reads the certificate options and the records. For number 0 only the sample main record is
  // loaded and the result is true; otherwise the result is true when the main row is missing.
  bool LoadCertificate(int32_t certificateNumber);
  // With a device: draws the page to show on it. Without: prints every page on the named printer,
  // or on the one the user picks when choosePrinter is set and the name is empty; printerName
  // then holds the printer used. Printer "NONE" prints nothing and answers true. False when
  // nothing (or not all) was output: the certificate is missing or unreadable, the template
  // cannot run, the dialog was cancelled or a job was not handed over; the print time is stamped
  // only after every job was handed over. A stamp the database fails as a whole (a full disk) is
  // said in the form's one message and leaves the record unprinted; the output still answers
  // true, as the paper is out. An output asked for while one is under way (a window repainting
  // behind the print dialog) does nothing and answers false.
  bool Output(bool choosePrinter, QString &printerName, FORM_DEVICE *device);
  void SetPageToShow(int32_t page) { PageToShow = page; }
  // The page, or the last page once the pages are counted.
  int32_t ClampPage(int32_t page) const;
  // -1 until the first output has counted the pages.
  int32_t GetTotalPages() const { return TotalPages; }

  CERT_TEST_DATA &GetMainRecord() { return Main; }
  const CERT_TEST_DATA *GetExtraRecord(int number) const;
  // The logo and its place (centimetres), as the options preview changes them.
  void SetLogoFileName(const QString &path) { LogoFileName = path; }
  void SetImageLeft(double centimetres) { ImageLeft = centimetres; }
  void SetImageTop(double centimetres) { ImageTop = centimetres; }
  void SetImageWidth(double centimetres) { ImageWidth = centimetres; }
  const QString &GetLogoFileName() const { return LogoFileName; }
  // Why the last load or output failed (empty after a success).
  const QString &GetLastError() const { return LastError; }
  // While held, what the form has to say goes nowhere but here: a window drawing the form in its
  // paint event takes it afterwards and has it shown once the paint is over (ShowMessage).
  void HoldMessages(bool hold) { MessagesHeld = hold; }
  QString TakeHeldMessage() { return std::exchange(HeldMessage, QString()); }
  // Shows a message of the form through the installed handler.
  static void ShowMessage(const QString &message);

  // ---- FORM hooks ----
  void Restart(bool run) override;
  bool TestCondition(const QString &condition) override;
  bool UsesPageFilter() override { return true; }
  bool LookupVariable(const QString &name, QString &value) override;
  bool IsPageVisible() override;
  void OnTemplateStopped(const QString &message) override;

 private:
  void ReadOptions();
  bool OutputOnce(bool choosePrinter, QString &printerName, FORM_DEVICE *device);
  bool RunTemplate(bool choosePrinter, QString &printerName, FORM_DEVICE *device, bool counting);
  bool StartDocument(bool choosePrinter, QString &printerName, FORM_DEVICE *device);
  void RunBlocks();
  bool StampPrintTime();
  void Fail(const QString &message);

  // cal_cert_variables.cpp
  const CERT_TEST_DATA *BlockRecord() const;
  int32_t LastBlock() const;
  bool TestPointInRange() const;
  double GetTargetTorque() const;
  int TorqueDecimals() const;
  QString TorqueText(double value) const;
  QString MinText() const;
  QString MaxText() const;
  QString ReadingText(QChar digit) const;
  QString OptText() const;
  QString TranslateCalibrationText(const QString &text) const;
  bool LookupRecordVariable(const QString &name, QString &value) const;
  bool LookupFormVariable(const QString &name, QString &value) const;
  static QString PictureUnits(double centimetres, bool signedRounding);

  CERT_TEST_DATA Main;
  std::array<std::unique_ptr<CERT_TEST_DATA>, EXTRA_RECORDS> Extras;
  TIME64 CreationTime{0};
  int32_t CertificateNumber = 0;
  QString TemplatePath;
  QString LogoFileName;
  QString Standard;
  QString CompanyName;
  QString Header1;
  QString Header2;
  QString Header3;
  QString LabNumber;
  bool AddSignature = false;
  double ImageLeft = 0.1;
  double ImageTop = 0.1;
  double ImageWidth = 3;
  std::array<QString, EXTRA_TEXTS> ExtraTexts;
  int32_t TestPointIndex = 0;
  int32_t BlockIndex = 0;
  int32_t PageNumber = 1;
  int32_t PageToShow = 1;
  int32_t TotalPages = -1;
  bool Counting = false;
  int32_t OptionalTextPage = -1;
  // Sound-form state: what the load found and whether the current document was cut short.
  CERT_TEST_DATA::LOAD_RESULT MainResult = CERT_TEST_DATA::NOT_FOUND;
  bool ExtraFailed = false;
  bool TemplateStopped = false;
  bool ToPrinter = false;
  QString Language;
  QString LastError;
  QString LastShown;
  bool MessagesHeld = false;
  QString HeldMessage;
  // An output is under way: a paint that comes in meanwhile (from a dialog or message box the
  // output opened) draws nothing through the form.
  bool InOutput = false;
};
