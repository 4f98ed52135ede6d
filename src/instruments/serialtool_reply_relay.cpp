/*
 * Turns a queued reply event into one plain callback on the sink, passing every other event on to
 * QObject.
 */
#include "instruments/serialtool_reply_relay.h"

#include <QObject>

#include "instruments/serialtool_records.h"

namespace {

class SERIALTOOL_REPLY_RELAY : public QObject {
 public:
  SERIALTOOL_REPLY_RELAY(QObject *guard, SERIALTOOL_REPLY_SINK sink)
      : QObject(guard), Sink(std::move(sink)) {}

  bool event(QEvent *e) override {
    if (e->type() != QEvent::Type(WM_SERIALTOOL_REPLY)) return QObject::event(e);
    auto *reply = static_cast<SERIALTOOL_REPLY_EVENT *>(e);
    std::optional<QByteArray> data;
    if (reply->Reply) data = reply->Reply->Data;
    // The sink is moved out and cleared before the call, so a second reply finds nothing to call.
    // No member is touched once the sink runs.
    SERIALTOOL_REPLY_SINK sink = std::move(Sink);
    Sink = nullptr;
    deleteLater();
    if (sink) sink(reply->Letter, data);
    return true;
  }

 private:
  SERIALTOOL_REPLY_SINK Sink;
};

}  // namespace

QObject *MakeSerialToolReplyRelay(QObject *guard, SERIALTOOL_REPLY_SINK sink) {
  return new SERIALTOOL_REPLY_RELAY(guard, std::move(sink));
}
