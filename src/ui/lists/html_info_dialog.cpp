/*
 * Shows a generated page in a dialog and, for lists, writes that page from one row. The first
 * loading call of DoDataExchange creates the temporary file; the list dialog then fills it with
 * WriteListRowPage and has the browser load it. Clicked links go to HandleLink first and to the
 * application's hook next. The destructor removes the file.
 */
#include "ui/lists/html_info_dialog.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/app_services.h"
#include "foundation/file_utils.h"
#include "foundation/strutil.h"
#include "foundation/widgets/control_id.h"
#include "ui/lists/html_browser.h"
#include "ui/lists/html_file.h"
#include "ui/lists/list_control.h"

GENERAL_INFO_DIALOG::GENERAL_INFO_DIALOG(QWidget *parent, int templateId)
    : DIALOG_WITH_CLEAR(parent, templateId) {
  setWindowTitle(QStringLiteral("Info"));
  auto *layout = new QVBoxLayout(this);
  auto *frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  SetControlId(frame, IDC_INFO_FRAME);
  auto *frameLayout = new QVBoxLayout(frame);
  frameLayout->setContentsMargins(2, 2, 2, 2);
  m_Browser = new HTML_BROWSER(frame);
  SetControlId(m_Browser, IDC_INFO_BROWSER);
  frameLayout->addWidget(m_Browser);
  layout->addWidget(frame, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto *done = new QPushButton(QStringLiteral("D&one"), this);
  SetControlId(done, 2);
  done->setDefault(true);
  buttons->addWidget(done);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  resize(420, 360);
  connect(done, &QPushButton::clicked, this, [this] { OnCancel(); });
  // A link nobody takes is not followed: the window shows only pages the program wrote.
  connect(m_Browser, &HTML_BROWSER::LinkClicked, this, [this](const QString &url) { OnBeforeNavigate(url); });
}

GENERAL_INFO_DIALOG::~GENERAL_INFO_DIALOG() {
  if (!m_PageFileName.isEmpty()) QFile::remove(m_PageFileName);
}

QString GENERAL_INFO_DIALOG::GetDialogName() const { return {}; }
bool GENERAL_INFO_DIALOG::IsResizable() const { return false; }
bool GENERAL_INFO_DIALOG::UsesTempFile() const { return true; }
bool GENERAL_INFO_DIALOG::CloseOnTemplateLink() const { return true; }
bool GENERAL_INFO_DIALOG::HandleLink(const QString &) { return false; }

void GENERAL_INFO_DIALOG::Navigate(const QString &url) {
  m_Browser->NavigateToFile(url.isEmpty() ? m_PageFileName : url);
}

// The hook is asked only when HandleLink declines. A link it reports as a template also closes the
// dialog with Accepted, unless CloseOnTemplateLink says otherwise.
bool GENERAL_INFO_DIALOG::OnBeforeNavigate(const QString &url) {
  if (HandleLink(url)) return true;
  bool isTemplate = false;
  if (!HTML_LINKS::HandleAppUrl(url, this, &isTemplate)) return false;
  if (isTemplate && CloseOnTemplateLink()) done(QDialog::Accepted);
  return true;
}

bool GENERAL_INFO_DIALOG::DoDataExchange(bool saving) {
  if (!DIALOG_WITH_CLEAR::DoDataExchange(saving)) return false;
  // The setup below runs once, on the first loading call. It asks virtual methods such as
  // IsResizable, whose overrides a call from the base constructor would not reach.
  if (saving || m_Loaded) return true;
  m_Loaded = true;
  HOURGLASS hourglass;
  if (UsesTempFile() && m_PageFileName.isEmpty()) m_PageFileName = CreateTempFile(QStringLiteral("INF"));
  if (IsResizable()) {
    setSizeGripEnabled(true);
    DisableMinTrackSize();
    if (!GetDialogName().isEmpty())
      EnableSaveRestore(GetDialogName(), QStringLiteral("New Window Size"), false, false);
  } else {
    ShowSizeGrip(false);
  }
  return true;
}

GENERAL_LIST_INFO_DIALOG::GENERAL_LIST_INFO_DIALOG(LIST_CONTROL *list, QWidget *parent)
    : GENERAL_INFO_DIALOG(parent, IDD_LIST_INFO), m_List(list) {}

QString GENERAL_LIST_INFO_DIALOG::GetDialogName() const { return QStringLiteral("InfoWnd"); }
bool GENERAL_LIST_INFO_DIALOG::IsResizable() const { return true; }

bool GENERAL_LIST_INFO_DIALOG::DoDataExchange(bool saving) {
  // Must be worked out before the base call, which fills in the page file name and would make each
  // call look like a later one.
  const bool first = !saving && GetPageFileName().isEmpty();
  if (!GENERAL_INFO_DIALOG::DoDataExchange(saving)) return false;
  // The list is held by a QPointer, which turns null if the list is destroyed before the dialog
  // loads.
  if (!first || !m_List) return true;
  HOURGLASS hourglass;
  if (WriteListRowPage(GetPageFileName(), *m_List, m_List->GetFirstSelected())) Navigate();
  return true;
}

bool WriteListRowPage(const QString &path, const LIST_CONTROL &list, int row) {
  // GetFirstSelected gives -1 when nothing is selected; such a row is turned away before the file
  // is opened and truncated.
  if (row < 0 || row >= list.GetItemCount()) return false;
  HTML_FILE page(path, QStringLiteral("List Info"), false);
  if (!page.IsOpen()) return false;
  page.BeginTable({{150, 'r'}, {200, 'l'}});
  // Titles are cut to 1023 characters before they are escaped, so the cut cannot split an HTML
  // entity.
  for (const int column : list.GetColumnOrder())
    page.Write(QStringLiteral("<tr><td>%1 :</td><td>%2</td></tr>\n")
                   .arg(EscapeHtml(list.GetColumnTitle(column).left(1023)),
                        EscapeHtml(list.GetItemText(row, column))));
  // Needed before the page is shown: it writes the closing tags, which the destructor leaves out,
  // and closes the file so that its buffered text can be read.
  page.Close();
  return true;
}
