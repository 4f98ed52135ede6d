#pragma once
// HTML_BROWSER: the browser control of the HTML windows: shows a page file the program wrote,
// reloads it, and hands every clicked link to its owner instead of following it; nothing is ever
// fetched (images and style sheets outside the page are not loaded). Owned by its window; UI
// thread only. HTML_LINKS: the application's hook for links of its own (none by default).
#include <QTextBrowser>
#include <functional>

class HTML_BROWSER : public QTextBrowser {
  Q_OBJECT
 public:
  explicit HTML_BROWSER(QWidget *parent = nullptr);
  // Shows the page file (UTF-8 HTML whatever its name); an empty or unreadable file shows an
  // empty page. The scroll position survives a reload.
  void NavigateToFile(const QString &path);
  void Reload();
  const QString &GetFileName() const { return m_FileName; }

  QVariant loadResource(int type, const QUrl &name) override;

 signals:
  void LinkClicked(const QString &url);

 private:
  QString m_FileName;
};

namespace HTML_LINKS {

using HOOK = std::function<bool(const QString &url, QWidget *view, bool *isTemplate)>;
// The application installs its link handler at start-up; an empty hook accepts no link.
void SetAppUrlHook(HOOK hook);
bool HandleAppUrl(const QString &url, QWidget *view, bool *isTemplate);

}  // namespace HTML_LINKS

namespace VIEW_MENUS {

// Shows a context menu of the application's resources (the application's TrackPopupMenu) for a
// view at a screen position; until one is installed no menu is shown.
using HOOK = std::function<void(int menuId, QPoint screenPos, QWidget *owner)>;
void SetTrackPopupMenuHook(HOOK hook);
// False when no hook is installed.
bool TrackPopupMenu(int menuId, QPoint screenPos, QWidget *owner);

}  // namespace VIEW_MENUS
