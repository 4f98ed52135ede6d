/*
 * Loads HTML pages from disk into a text browser that reports clicks through LinkClicked and
 * leaves the decision to its owner. The two namespaces each keep one replaceable hook in a
 * function-local static, through which links and context menus reach the application.
 */
#include "ui/lists/html_browser.h"

#include <QFile>
#include <QScrollBar>

HTML_BROWSER::HTML_BROWSER(QWidget *parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this,
          [this](const QUrl &url) { emit LinkClicked(url.toString()); });
}

void HTML_BROWSER::NavigateToFile(const QString &path) {
  m_FileName = path;
  QFile file(path);
  QByteArray bytes;
  if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  // A leading UTF-8 byte order mark, such as HTML_FILE writes, is dropped so that it does not
  // become page text.
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  // Read before setHtml, which resets the position; the scroll bar limits the restored value to a
  // shorter page.
  const int scroll = verticalScrollBar()->value();
  setHtml(QString::fromUtf8(bytes));
  verticalScrollBar()->setValue(scroll);
}

void HTML_BROWSER::Reload() { NavigateToFile(m_FileName); }

QVariant HTML_BROWSER::loadResource(int type, const QUrl &name) {
  (void)type;
  (void)name;
  return {};
}

namespace HTML_LINKS {

namespace {
HOOK &Hook() {
  static HOOK hook;
  return hook;
}
}  // namespace

void SetAppUrlHook(HOOK hook) { Hook() = std::move(hook); }

bool HandleAppUrl(const QString &url, QWidget *view, bool *isTemplate) {
  if (isTemplate) *isTemplate = false;
  return Hook() ? Hook()(url, view, isTemplate) : false;
}

}  // namespace HTML_LINKS

namespace VIEW_MENUS {

namespace {
HOOK &Hook() {
  static HOOK hook;
  return hook;
}
}  // namespace

void SetTrackPopupMenuHook(HOOK hook) { Hook() = std::move(hook); }

bool TrackPopupMenu(int menuId, QPoint screenPos, QWidget *owner) {
  if (!Hook()) return false;
  Hook()(menuId, screenPos, owner);
  return true;
}

}  // namespace VIEW_MENUS
