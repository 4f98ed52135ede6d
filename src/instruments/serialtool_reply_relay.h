#pragma once
// A one-shot receiver of a serial-tool reply for callers that cannot see SERIALTOOL_REPLY_EVENT
// (the data views): made as a child of the caller's window, so it dies with it and a late reply
// is dropped; it hands the letter and data to the sink and then removes itself. UI thread only.
#include <QByteArray>
#include <functional>
#include <optional>

class QObject;

using SERIALTOOL_REPLY_SINK = std::function<void(char letter, const std::optional<QByteArray> &data)>;

// The object to give the manager as the reply window.
QObject *MakeSerialToolReplyRelay(QObject *guard, SERIALTOOL_REPLY_SINK sink);
