#pragma once
// The notifications worker threads, child frames and dialogs send the main frame, and the
// notifier through which they send them: any thread posts a notification by value; it is handled
// on the UI thread in arrival order by MAINFRAME::OnNotification, and dropped when the frame has
// gone. The notifier is owned by the main frame; senders stop before the frame goes.
#include <QObject>
#include <QPointer>

#include "database/db_fault.h"
#include "instruments/serialtool_records.h"
#include "instruments/serialtool_services.h"

class MAINFRAME;

// The frame's own messages (the serial-tool ones are in serialtool_records.h).
constexpr unsigned WM_CHILD_FRAME_CLOSED = 0x8068;
constexpr unsigned WM_CHECK_RECALIBRATION = 0x806a;
constexpr unsigned WM_FOCUS_INFO_WINDOW = 0x806b;
constexpr unsigned WM_RESULTS_SAVED = 0x806c;

// The synchronisation window's first line for a command letter sent to an instrument (the Wev
// product has a text for 'F' only); empty for a letter without one.
QString CommandLetterText(uint8_t letter);

// The message of a download from a serial tool that ended early; a fault of the database as a
// whole (WM_DATA_RETRIEVAL_FAILED's WParam) is named, with what the user can do.
QString RetrievalFailedText(DB_FAULT fault);

class FRAME_NOTIFIER : public QObject, public SERIALTOOL_NOTIFIER {
  Q_OBJECT
 public:
  explicit FRAME_NOTIFIER(MAINFRAME *frame);
  // Any thread: queues the notification for the frame (a 64-bit time in WParam for
  // WM_STORED_TEST_TAKEN and WM_TOOL_CLOCK_DIFFERS; the tree path in Path).
  void Notify(const SERIALTOOL_NOTIFICATION &notification) override;
  void Post(unsigned message, uint64_t wParam = 0, int64_t lParam = 0, const QString &path = QString());

 private:
  QPointer<MAINFRAME> Frame;
};
