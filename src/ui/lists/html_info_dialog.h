#pragma once
// GENERAL_INFO_DIALOG: a dialog around the browser control showing a page written for the
// occasion into a temporary file (deleted with the dialog). GENERAL_LIST_INFO_DIALOG: the row
// information window of a list view: every column of the first selected row as "Title : value".
// Run modally by their owner, which deletes them; UI thread only.
#include <QPointer>

#include "ui/controls/dialog_with_clear.h"

class HTML_BROWSER;
class LIST_CONTROL;
class QPushButton;

enum : int {
  IDD_LIST_INFO = 2007,
  IDC_INFO_BROWSER = 7043,
  IDC_INFO_FRAME = 7613,
  IDC_INFO_ADD_WINDOW = 7195,
};

class GENERAL_INFO_DIALOG : public DIALOG_WITH_CLEAR {
  Q_OBJECT
 public:
  GENERAL_INFO_DIALOG(QWidget *parent, int templateId);
  ~GENERAL_INFO_DIALOG() override;

  QString GetDialogName() const override;
  virtual bool IsResizable() const;
  virtual bool UsesTempFile() const;
  virtual bool CloseOnTemplateLink() const;
  virtual bool HandleLink(const QString &url);

  // The page file when the address is empty.
  void Navigate(const QString &url = QString());
  // What a click on a link does: true when the link was taken (not followed).
  bool OnBeforeNavigate(const QString &url);
  const QString &GetPageFileName() const { return m_PageFileName; }
  HTML_BROWSER *GetBrowser() const { return m_Browser; }

 protected:
  bool DoDataExchange(bool saving) override;

  QString m_PageFileName;

 private:
  HTML_BROWSER *m_Browser = nullptr;
  bool m_Loaded = false;
};

class GENERAL_LIST_INFO_DIALOG : public GENERAL_INFO_DIALOG {
  Q_OBJECT
 public:
  GENERAL_LIST_INFO_DIALOG(LIST_CONTROL *list, QWidget *parent);
  QString GetDialogName() const override;
  bool IsResizable() const override;

 protected:
  bool DoDataExchange(bool saving) override;

 private:
  QPointer<LIST_CONTROL> m_List;
};

// Writes the row page of one list row to the file: every column in display order (hidden ones
// too), title and cell escaped. False when the file cannot be written or the row is not there.
bool WriteListRowPage(const QString &path, const LIST_CONTROL &list, int row);
