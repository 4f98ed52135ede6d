#include "ui/lists/ui_document.h"

#include "foundation/cruntime.h"
#include "foundation/dates.h"
#include "ui/controls/app_message_box.h"
#include "ui/lists/ui_view.h"

UI_DOCUMENT::UI_DOCUMENT(QObject *parent) : QObject(parent) {}

UI_DOCUMENT::~UI_DOCUMENT() = default;

bool UI_DOCUMENT::OpenDocument(const DOCUMENT_KEY *key) {
  m_Key = key ? key->Clone() : nullptr;
  return OnOpenDocument(m_Key.get());
}

bool UI_DOCUMENT::OnOpenDocument(const DOCUMENT_KEY *) { return true; }

bool UI_DOCUMENT::HasKey(const DOCUMENT_KEY *key) const {
  if (!key || !m_Key) return !key && !m_Key;
  return m_Key->Equals(*key);
}

void UI_DOCUMENT::SetTitle(const QString &title) {
  if (title == m_Title) return;
  m_Title = title;
  emit TitleChanged(m_Title);
}

void UI_DOCUMENT::AddView(UI_VIEW *view) {
  if (view && !m_Views.contains(view)) m_Views.append(view);
}

void UI_DOCUMENT::RemoveView(UI_VIEW *view) {
  if (!m_Views.removeOne(view)) return;
  // Later, not at once: the caller may still be inside one of this document's own calls.
  if (m_Views.isEmpty() && m_AutoDelete) deleteLater();
}

QString UI_DOCUMENT::GetStatusText() const {
  if (LoadTime.Seconds <= 0) return {};
  QString when;
  TimeToShortDateText(LoadTime, when, true, true);
  return QStringLiteral("Data loaded : ") + when;
}

QString UI_DOCUMENT::GetSavedListName() const { return {}; }

bool UI_DOCUMENT::SaveModified() {
  if (IsModified() && !SavedListName.isEmpty() && !GetSavedListName().isEmpty()) {
    const int answer =
        APP_MESSAGE_BOX::Show(QStringLiteral("Do you want to save the changes to the selection?"),
                              MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // No: the view saves nothing as it goes, since it saves only under this name.
    if (answer == IDNO) SavedListName.clear();
  }
  return true;
}

bool UI_DOCUMENT::CanCloseFrame(QWidget *frame) {
  for (const UI_VIEW *view : m_Views)
    if (view->GetParentFrame() != frame) return true;  // another frame still shows the document
  return SaveModified();
}

double UI_DOCUMENT::StringToDouble(QStringView text) {
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  if (comma < 0 && point < 0) return CRT::WcsToD(text);
  // The text's decimal separator is the later of the two; the other one groups digits and is
  // dropped, so "1.234,5" is 1234.5 whatever the user's locale. The rest reads in the C locale.
  const bool decimalComma = comma >= 0 && (point < 0 || comma > point);
  const QChar decimal = decimalComma ? QLatin1Char(',') : QLatin1Char('.');
  const QChar grouping = decimalComma ? QLatin1Char('.') : QLatin1Char(',');
  QString plain;
  plain.reserve(text.size());
  for (const QChar c : text) {
    if (c == grouping) continue;
    plain += c == decimal ? QChar(u'.') : c;
  }
  return CRT::WcsToD(plain);
}

bool GENERAL_DOC::CanCloseFrame(QWidget *frame) {
  if (!UI_DOCUMENT::CanCloseFrame(frame)) return false;
  UI_VIEW *first = GetFirstView();
  return !first || first->CanCloseView();
}
