// The notifier and the main frame's handlers of the notifications: the synchronisation window,
// its texts, and the refresh of the tree and the list windows when data changed.
#include "app/frame_notifications.h"

#include <QCoreApplication>
#include <utility>

#include "app/app.h"
#include "app/mainframe.h"
#include "app/ui_doctemplate.h"
#include "certificates/recal_list.h"
#include "foundation/dates.h"
#include "foundation/string_table.h"
#include "foundation/wformat.h"
#include "ui/controls/msgbox_styles.h"
#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"

namespace {

constexpr int IDS_DO_NOT_DISCONNECT = 144;
constexpr int IDS_TOOL_CLOCK_DIFFERS = 177;
constexpr int IDS_RETRIEVAL_FAILED = 178;
constexpr int IDS_USB_SYNCHRONIZING = 213;
constexpr int IDS_RECEIVING_TEST_DATA = 270;
constexpr int IDS_RECALIBRATION_DUE = 352;
constexpr int IDS_RECEIVING_DATA = 406;
constexpr int IDS_SYNCHRONIZING = 442;
constexpr int IDS_DOWNLOAD_PROGRESS = 443;

int Message(QStringView text, uint32_t style) {
  APP *app = APP::Get();
  return app ? app->DoMessageBox(text.toString(), style) : 0;
}

}  // namespace

QString RetrievalFailedText(DB_FAULT fault) {
  const QString text = LoadString(IDS_RETRIEVAL_FAILED);
  if (fault == DB_FAULT::NONE) return text;
  return WFormat("%s\n\nThe tests could not be stored because %s. The tests stored before it were kept; the "
                 "next download goes on from the first test not stored.\n\n%s",
                 text, DescribeDatabaseFault(fault), DatabaseFaultAdvice(fault));
}

QString CommandLetterText(uint8_t letter) {
  if (APP::IsWev()) return letter == 'F' ? LoadString(IDS_RECEIVING_DATA) : QString();
  switch (letter) {
    case 'F':
      return LoadString(IDS_RECEIVING_TEST_DATA);
    case 'U':
    case 'X':
    case 'Z':
      return LoadString(IDS_USB_SYNCHRONIZING);
    default:
      break;
  }
  switch (letter >= 'a' && letter <= 'z' ? letter - 32 : letter) {
    case 'A':
      return LoadString(281);
    case 'B':
      return LoadString(282);
    case 'C':
      return LoadString(283);
    case 'D':
      return LoadString(267);
    case 'E':
      return LoadString(284);
    case 'L':
      return LoadString(266);
    case 'R':
      return LoadString(265);
    case 'T':
      return LoadString(264);
    default:
      return QString();
  }
}

FRAME_NOTIFIER::FRAME_NOTIFIER(MAINFRAME *frame) : QObject(frame), Frame(frame) {}

void FRAME_NOTIFIER::Notify(const SERIALTOOL_NOTIFICATION &notification) {
  // Queued on this object: a call still waiting when the frame (its parent) goes is dropped.
  QMetaObject::invokeMethod(
      this,
      [this, notification] {
        if (Frame) Frame->OnNotification(notification);
      },
      Qt::QueuedConnection);
}

void FRAME_NOTIFIER::Post(unsigned message, uint64_t wParam, int64_t lParam, const QString &path) {
  Notify(SERIALTOOL_NOTIFICATION{message, wParam, lParam, path});
}

void MAINFRAME::OnNotification(const SERIALTOOL_NOTIFICATION &n) {
  switch (n.Message) {
    case WM_CHILD_FRAME_CLOSED:
      OnChildFrameClosed();
      break;
    case WM_CHECK_RECALIBRATION:
      CheckRecalibration();
      break;
    case WM_FOCUS_INFO_WINDOW:
      if (SyncWindow) SyncWindow->setFocus();
      break;
    case WM_RESULTS_SAVED:
      OnResultsSaved(n.Path);
      break;
    case WM_TOOL_CLOCK_DIFFERS:
      Message(WFormat(LoadString(IDS_TOOL_CLOCK_DIFFERS),
                      CTimeToShortDateString(TIME64(int64_t(n.WParam)), true, true)),
              MB_OK);
      break;
    case WM_DATA_RETRIEVAL_FAILED:
      Message(RetrievalFailedText(DB_FAULT(n.WParam)), MB_ICONEXCLAMATION);
      OnDeviceStateChanged(QString());
      break;
    case WM_DEVICE_STATE_CHANGED:
      OnDeviceStateChanged(n.Path);
      break;
    case WM_DEVICE_COMMAND_SENT:
      OnDeviceCommandSent(uint8_t(n.WParam));
      break;
    case WM_DOWNLOAD_PROGRESS:
      SetSyncWindowTexts(WFormat(LoadString(IDS_DOWNLOAD_PROGRESS), uint32_t(n.WParam), uint32_t(n.LParam)));
      break;
    case WM_STORED_TEST_TAKEN:
      // The time travels as 64-bit seconds, so a test after 2038 shows its own date.
      SetSyncWindowTexts(LoadString(IDS_RECEIVING_TEST_DATA) + u'\n' +
                         TimeToShortDateString(TIME64(int64_t(n.WParam)), true, true));
      break;
    case WM_TOOLS_CHANGED:
      RefreshTree();
      break;
    case WM_TESTS_NOT_SAVED:
      Message(n.Path, MB_ICONEXCLAMATION);
      break;
    default:
      break;
  }
}

void MAINFRAME::OnDeviceCommandSent(uint8_t letter) {
  if (letter == LastCommandLetter) return;
  if (!SyncWindow) {
    SyncOpening = true;
    RefreshDeferred = false;
    DeferredPath.clear();
    ShowSyncWindow();
    SyncWindow->setWindowTitle(LoadString(APP::IsWev() ? IDS_SYNCHRONIZING : IDS_USB_SYNCHRONIZING));
    // The window paints before the transfer goes on; what arrives meanwhile is handled now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    SyncOpening = false;
    // The transfer ended while the window was being made: it closes again and the letter is
    // not kept, so the next command opens it anew.
    if (RunDeferredStateChange()) return;
  }
  // Kept before the texts change: a state change deferred meanwhile forgets it again.
  LastCommandLetter = letter;
  SetSyncWindowTexts(CommandLetterText(letter), LoadString(IDS_DO_NOT_DISCONNECT));
}

void MAINFRAME::SetSyncWindowTexts(const QString &text, const std::optional<QString> &subText) {
  if (!SyncWindow) return;
  // Each text paints the window and pumps events, so a queued state change may come in between:
  // it waits for the lock, and the window never goes while its texts are being set. A newer
  // text that arrives meanwhile is set at once, under the same lock.
  const bool outer = !SyncTextLock;
  SyncTextLock = true;
  SyncWindow->SetText(text);
  if (subText && SyncWindow) SyncWindow->SetSubText(*subText);
  if (!outer) return;
  SyncTextLock = false;
  RunDeferredStateChange();
}

bool MAINFRAME::RunDeferredStateChange() {
  if (!RefreshDeferred) return false;
  RefreshDeferred = false;
  OnDeviceStateChanged(std::exchange(DeferredPath, QString()));
  return true;
}

void MAINFRAME::OnDeviceStateChanged(const QString &path) {
  if (APP::IsWev() && IsSerialToolDownloading && IsSerialToolDownloading()) return;
  if (SyncOpening || SyncTextLock) {
    // Done once the window is made or its texts are set; the last path given is selected then.
    RefreshDeferred = true;
    if (!path.isEmpty()) DeferredPath = path;
    return;
  }
  if (SyncWindow) {
    delete SyncWindow.data();
    RefreshTree();
    if (!path.isEmpty()) SelectTreePath(path);
    RefreshGeneralViews();
    if (SavedFocus) SavedFocus->setFocus();  // after the refresh, which may move the focus
  }
  LastCommandLetter = 0;
}

void MAINFRAME::OnResultsSaved(const QString &path) {
  RefreshTree();
  if (!path.isEmpty()) SelectTreePath(path);
  RefreshTestsViews();
}

void MAINFRAME::RefreshGeneralViews() {
  APP *app = APP::Get();
  if (!app) return;
  for (UI_DOCTEMPLATE *t : app->GetDocTemplates())
    for (UI_DOCUMENT *document : t->GetDocuments())
      for (UI_VIEW *view : document->GetViews())
        if (dynamic_cast<GENERAL_VIEW *>(view)) view->Refresh();
}

void MAINFRAME::CheckRecalibration() {
  // The first check after the start takes the count the tree's fill read moments before.
  if (const int known = std::exchange(StartDueTools, -1); known >= 0) {
    if (known > 0) Message(LoadString(IDS_RECALIBRATION_DUE), MB_OK);
    return;
  }
  std::vector<RECAL_DATA> due;
  RECAL_LIST().GetDueTools(due);
  if (!due.empty()) Message(LoadString(IDS_RECALIBRATION_DUE), MB_OK);
}
