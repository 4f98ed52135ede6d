// The one-shot reply relay: a posted reply reaches the sink once with its data (or none), and a
// reply posted after the guarding window is gone reaches nobody.
#include "instruments/serialtool_reply_relay.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "instruments/serialtool_records.h"

namespace {

TEST(SerialToolReplyRelay, DeliversOnceAndDiesWithItsGuard) {
  QStringList got;
  auto sink = [&got](char letter, const std::optional<QByteArray> &data) {
    got << QString(QChar(letter)) + (data ? QString::fromLatin1(data->toHex()) : u"none"_qs);
  };
  auto guard = std::make_unique<QObject>();
  QPointer<QObject> relay = MakeSerialToolReplyRelay(guard.get(), sink);
  PostSerialToolReply(relay, 'G', SERIALTOOL_REPLY::Copy(QByteArray("\x41\x00", 2)));
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(got, QStringList{u"G4100"_qs});
  EXPECT_TRUE(relay.isNull());  // one reply, then gone

  QPointer<QObject> second = MakeSerialToolReplyRelay(guard.get(), sink);
  PostSerialToolReply(second, 'T', std::nullopt);
  QCoreApplication::processEvents();
  EXPECT_EQ(got.last(), u"Tnone"_qs);

  QPointer<QObject> late = MakeSerialToolReplyRelay(guard.get(), sink);
  guard.reset();
  PostSerialToolReply(late, 'T', SERIALTOOL_REPLY::OkFlag(true));
  QCoreApplication::processEvents();
  EXPECT_EQ(got.size(), 2);
}

}  // namespace
