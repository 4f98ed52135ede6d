#pragma once
// GENERAL_HTML_VIEW: the view base of windows showing a page the program writes as an HTML file
// (the statistics page). It owns the page file (a temporary file, deleted with the view), lets
// the derived view write it, reloads it on Refresh, takes clicked links instead of following
// them, closes on Esc and prints the page with the printing engine's extra margins and no header
// or footer. Owned by its frame; UI thread only.
#include "ui/lists/ui_view.h"

class HTML_BROWSER;
class QPrinter;

enum : int {
  ID_VIEW_REFRESH = 32873,
  ID_FILE_PRINT = 32933,
};

class GENERAL_HTML_VIEW : public UI_VIEW {
  Q_OBJECT
 public:
  explicit GENERAL_HTML_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~GENERAL_HTML_VIEW() override;

  // Makes the page file and maximizes the frame; the derived view then writes its page and
  // calls NavigateToFile. The main frame's status pane is brought up to date.
  void OnInitialUpdate() override;
  // Writes the page again and reloads it; the status pane is brought up to date.
  void Refresh() override;
  // The view's frame became the active one: the page takes the focus, the status pane is
  // brought up to date.
  virtual void OnActivateView(bool activate);
  // Writes the whole page into GetPageFileName().
  virtual void WritePage() = 0;
  virtual int GetPopupMenuId() const;
  virtual bool HandleLink(const QString &url);

  void NavigateToFile();
  // The print command: print dialog, then PrintTo the chosen printer.
  void Print();
  // Prints the page: margins are the extra margins plus 0.75 in on each side, set on this job
  // only; no header or footer. False when the printer cannot be opened.
  bool PrintTo(QPrinter &printer);
  // A click on a link: true when the view or the application took it (the page is refreshed).
  bool OnBeforeNavigate(const QString &url);

  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;

  const QString &GetPageFileName() const { return m_PageFileName; }
  HTML_BROWSER *GetBrowser() const { return m_Browser; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Touch();

  QString m_PageFileName;
  HTML_BROWSER *m_Browser = nullptr;
  bool m_ActivationConnected = false;
};
