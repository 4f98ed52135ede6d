// The certificate logo of the calibration options: shown in its box, picked, removed, copied
// into the program's data folder on OK, and followed by the preview window as it changes.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QStandardPaths>

#include "certificates/cert_files.h"
#include "certificates/widgets/cal_options_dialog.h"
#include "database/app_database.h"
#include "database/system_parameters.h"
#include "foundation/edition.h"
#include "foundation/file_utils.h"
#include "foundation/locale_numbers.h"
#include "foundation/string_table.h"
#include "ui/controls/app_message_box.h"
#include "ui/controls/msgbox_styles.h"
#include "ui/controls/picture_ctrl.h"
#include "ui/controls/shade_buttonst.h"

namespace {

constexpr int IDS_SELECT_LOGO = 159;
constexpr int IDS_UNABLE_TO_COPY = 161;

CALIBRATION_OPTIONS_DIALOG::LOGO_PICKER &Picker() {
  static CALIBRATION_OPTIONS_DIALOG::LOGO_PICKER picker;
  return picker;
}

QString PickLogo(QWidget *parent, const QString &title, const QString &start) {
  if (Picker()) return Picker()(parent, title, start);
  return QFileDialog::getOpenFileName(parent, title, start,
                                      QStringLiteral("Picture Files (*.bmp *.jpg *.gif)"));
}

// The folder the program keeps its shared data in (the database's folder lies in it), with the
// edition's own folder below; empty when it cannot be made.
QString LogoFolder() {
  const QString database = DefaultDatabaseFilePath();
  if (database.isEmpty()) return {};
  QDir base = QFileInfo(database).absoluteDir();
  if (!base.cdUp()) return {};
  const QString folder = base.filePath(EDITION::Settings().ShortName);
  return QDir().mkpath(folder) ? folder : QString();
}

// Replaces the target with a copy of the source, whole or not at all.
bool CopyWhole(const QString &source, const QString &target) {
  const QFileInfo from(source), to(target);
  if (!from.isFile()) return false;
  if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath()) return true;
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) return false;
  while (!in.atEnd()) {
    const QByteArray block = in.read(1 << 16);
    if (block.isEmpty() || out.write(block) != block.size()) {
      out.cancelWriting();
      return false;
    }
  }
  return out.commit();
}

}  // namespace

void CALIBRATION_OPTIONS_DIALOG::SetLogoPicker(LOGO_PICKER picker) { Picker() = std::move(picker); }

void CALIBRATION_OPTIONS_DIALOG::LoadLogo() {
  CurrentLogoFile.clear();
  if (!GetSystemParameter(QStringLiteral("LogoFilename"), CurrentLogoFile)) {
    CurrentLogoFile = CERT_FILES::DefaultLogoPath();
    if (!CurrentLogoFile.isEmpty()) SetSystemParameter(QStringLiteral("LogoFilename"), CurrentLogoFile);
  }
  NewLogoFile.clear();
  LogoRemoved = false;
  if (CurrentLogoFile.isEmpty() || !ShowLogo(CurrentLogoFile)) HideLogo();
}

bool CALIBRATION_OPTIONS_DIALOG::ShowLogo(const QString &path) {
  Picture->Unload();
  if (!Picture->LoadFromFile(path)) return false;
  Picture->SetKeepAspectRatio();
  Picture->SetTargetRect(LogoRect);
  Picture->Render();
  Picture->show();
  Picture->update();
  NotSet->hide();
  RemoveLogo->show();
  RemoveLogo->raise();
  return true;
}

void CALIBRATION_OPTIONS_DIALOG::HideLogo() {
  Picture->Unload();
  Picture->hide();
  RemoveLogo->hide();
  NotSet->show();
}

void CALIBRATION_OPTIONS_DIALOG::OnChangeLogo() {
  QString start = NewLogoFile;
  if (start.isEmpty()) GetSystemParameter(QStringLiteral("OriginalLogoFilename"), start);
  if (start.isEmpty()) start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString path = PickLogo(this, LoadString(IDS_SELECT_LOGO), start);
  if (path.isEmpty()) return;
  NewLogoFile = path;
  if (ShowLogo(path)) Preview.SetLogoFile(path);
}

void CALIBRATION_OPTIONS_DIALOG::OnRemoveLogo() {
  NewLogoFile.clear();
  LogoRemoved = true;
  HideLogo();
  Preview.SetLogoFile(QString());
}

void CALIBRATION_OPTIONS_DIALOG::OnPreview() {
  if (!NewLogoFile.isEmpty()) Preview.SetLogoFile(NewLogoFile);
  Preview.SetImageLeft(ParseLocaleDouble(ImageLeftEdit->text()));
  Preview.SetImageTop(ParseLocaleDouble(ImageTopEdit->text()));
  Preview.SetImageWidth(ParseLocaleDouble(ImageWidthEdit->text()));
  if (Preview.Exists())
    Preview.Show();
  else
    Preview.Create(this, frameGeometry().topRight() + QPoint(1, 0));
}

void CALIBRATION_OPTIONS_DIALOG::OnImagePlaceEdited() {
  if (Preview.Exists()) OnPreview();
}

// A logo picked while the dialog was open is copied as "logo.<extension>" into the program's data
// folder; a failure is said and leaves the logo options as they were.
void CALIBRATION_OPTIONS_DIALOG::SaveLogo() {
  if (NewLogoFile.isEmpty()) {
    if (LogoRemoved) SetSystemParameter(QStringLiteral("LogoFilename"), QString());
    return;
  }
  const QString folder = LogoFolder();
  if (folder.isEmpty()) {
    APP_MESSAGE_BOX::Show(LoadString(IDS_NO_COMMON_DATA_DIR), MB_OK | MB_ICONSTOP);
    return;
  }
  const QString extension = GetPathExtension(NewLogoFile);
  const QString target = QDir(folder).filePath(extension.isEmpty() ? QStringLiteral("logo")
                                                                   : QStringLiteral("logo.") + extension);
  if (!CopyWhole(NewLogoFile, target)) {
    APP_MESSAGE_BOX::Show(LoadString(IDS_UNABLE_TO_COPY), MB_OK | MB_ICONSTOP);
    return;
  }
  SetSystemParameter(QStringLiteral("LogoFilename"), target);
  SetSystemParameter(QStringLiteral("OriginalLogoFilename"), NewLogoFile);
}
