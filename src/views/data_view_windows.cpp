/*
 * Keeps three replaceable callbacks in function-local statics and has a fallback for each: with
 * none set, Open answers null, Log writes a warning and ChooseSaveFile shows a Qt dialog. Setting
 * an empty callback brings the fallback back. WriteExportFile uses none of them.
 */
#include "views/data_view_windows.h"

#include <QFileDialog>
#include <QSaveFile>

#include "foundation/app_services.h"
#include "ui/controls/app_message_box.h"

namespace DATA_VIEW_WINDOWS {

namespace {

// Built on first use, so a setter called during static initialisation already finds a live object.
OPENER &Opener() {
  static OPENER opener;
  return opener;
}

LOGGER &Logger() {
  static LOGGER logger;
  return logger;
}

SAVE_FILE_CHOOSER &Chooser() {
  static SAVE_FILE_CHOOSER chooser;
  return chooser;
}

}  // namespace

void SetOpener(OPENER opener) { Opener() = std::move(opener); }

UI_DOCUMENT *Open(DATA_VIEW_WINDOW which, const DOCUMENT_KEY &key, bool activateOpen) {
  return Opener() ? Opener()(which, key, activateOpen) : nullptr;
}

void SetLogger(LOGGER logger) { Logger() = std::move(logger); }

void Log(const QString &line) {
  if (Logger())
    Logger()(line);
  else
    qWarning("%s", qUtf8Printable(line));
}

void SetSaveFileChooser(SAVE_FILE_CHOOSER chooser) { Chooser() = std::move(chooser); }

QString ChooseSaveFile(QWidget *parent) {
  if (Chooser()) return Chooser()(parent);
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.setNameFilters({QStringLiteral("CSV File (*.csv)"), QStringLiteral("Text File (*.txt)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

bool WriteExportFile(const QString &path, const QByteArray &bytes) {
  bool saved = false;
  {
    HOURGLASS hourglass;
    QSaveFile file(path);
    // commit runs only after a complete write; otherwise the QSaveFile is destroyed uncommitted
    // and an existing file at path keeps its content. The block ends before the message box, so
    // the hourglass is gone by then.
    saved = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
  }
  if (!saved)
    APP_MESSAGE_BOX::Show(QStringLiteral("The file has NOT been saved."), MB_OK | MB_ICONEXCLAMATION);
  return saved;
}

}  // namespace DATA_VIEW_WINDOWS
