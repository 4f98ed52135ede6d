#pragma once
// The About box and the splash window. ABOUT_DIALOG fills its description, version and legal
// texts from the program's version block; MY_ABOUT_DIALOG adds the brand logo, the web link,
// the database file button and the credit line; SPLASH_WND shows the logo and "Initializing..."
// while the program starts. Modal (About) or modeless (splash), no parent; UI thread only.
#include <QDialog>
#include <QRect>

#include "ui/controls/button_shader.h"

class QLabel;
class URLLINK_BUTTON;

enum : int {
  IDD_ABOUT_QUORIN = 2000,
  IDD_ABOUT_ZENTU = 2001,
  IDD_ABOUT_VORN = 2002,
  IDD_SPLASH = 2022,
  IDC_PICTURE = 8398,
  IDC_ABOUT_DESCRIPTION = 7295,
  IDC_ABOUT_VERSION = 7036,
  IDC_ABOUT_LEGAL = 7038,
  IDC_WEB_LINK = 8693,
  IDC_DATABASE_INFO = 7550,
  IDC_SPLASH_TEXT = 8740,
};

class ABOUT_DIALOG : public QDialog {
  Q_OBJECT
 public:
  ABOUT_DIALOG(int templateId, int descriptionId, int versionId, int legalId, QWidget *parent = nullptr);
  int GetTemplateId() const { return TemplateId; }
  // The control's text becomes prefix + the version block's value; false (text kept) without one.
  bool SetVersionText(int controlId, const QString &name, const QString &prefix = QString());

 protected:
  virtual void OnInitDialog();
  void showEvent(QShowEvent *event) override;

  int TemplateId;
  int DescriptionId, VersionId, LegalId;
  bool Initialised = false;
};

class MY_ABOUT_DIALOG : public ABOUT_DIALOG {
  Q_OBJECT
 public:
  // The brand's about template (2000, 2001, 2002; 0 for another brand).
  static int BrandTemplateId();
  // The brand's web address (a setting of the build; empty for another brand).
  static QString BrandWebAddress();

  explicit MY_ABOUT_DIALOG(int templateId = BrandTemplateId(), QWidget *parent = nullptr);
  QRect GetPictureRect() const { return PictureRect; }

 public slots:
  void OnWebLink();
  void OnDatabaseInfo();

 protected:
  void OnInitDialog() override;
  void paintEvent(QPaintEvent *event) override;
  void BuildAboutLayout();
  void BuildSplashLayout();

  QWidget *Placeholder = nullptr;
  QRect PictureRect;
  BUTTON_SHADER Shader;
  URLLINK_BUTTON *WebLink = nullptr;
};

class SPLASH_WND : public MY_ABOUT_DIALOG {
  Q_OBJECT
 public:
  SPLASH_WND();
  // Shows the window at once, centred, with the product's "Initializing..." text.
  void Show(QWidget *parent = nullptr);
  QString GetText() const;
  uint64_t CreatedTick() const { return Created; }

 private:
  uint64_t Created = 0;
};

// A link button's look: hyperlink colours (blue, magenta on hover), sized to its text, with the
// tip when given ("%s (F7)" for a button captioned "pick").
void SetUpLinkButton(URLLINK_BUTTON *button, const QString &tip);
