// The serial tools' frame and its receiver: the published vectors, and hostile byte streams.
#include "instruments/serialtool_frame.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QByteArray Hex(const char *text) { return QByteArray::fromHex(text); }

std::vector<SERIALTOOL_RECEIVER::RESULT> FeedAll(SERIALTOOL_RECEIVER &r, const QByteArray &bytes) {
  std::vector<SERIALTOOL_RECEIVER::RESULT> results;
  for (const char b : bytes) results.push_back(r.Feed(uint8_t(b)));
  return results;
}

}  // namespace

TEST(SerialToolFrame, Vectors) {
  EXPECT_EQ(BuildSerialToolFrame('N', 0, 1, nullptr, 0), Hex("020900"
                                                             "01004E"
                                                             "0C0C03"));
  const uint8_t ok[] = {'O', 'K'};
  EXPECT_EQ(BuildSerialToolFrame('H', 5, 1, ok, 2), Hex("020B00"
                                                        "010548"
                                                        "4F4B"
                                                        "B20F03"));

  uint8_t payload[257];
  for (int i = 0; i < 257; ++i) payload[i] = uint8_t(i);
  const QByteArray longest = BuildSerialToolFrame('C', 2, 9, payload, 256);
  ASSERT_EQ(longest.size(), 265);
  EXPECT_EQ(uint8_t(longest[1]) | (uint8_t(longest[2]) << 8), 265);
  EXPECT_TRUE(BuildSerialToolFrame('C', 2, 9, payload, 257).isEmpty());
  EXPECT_TRUE(BuildSerialToolFrame('C', 2, 9, payload, -1).isEmpty());
}

TEST(SerialToolFrame, ReceiverTakesAFrameAfterJunkAndChecksIt) {
  SERIALTOOL_RECEIVER r;
  const QByteArray good =
      Hex("020B00"
          "010548"
          "4F4B"
          "B20F03");
  const auto results = FeedAll(r, Hex("FF0041") + good);
  EXPECT_EQ(results.back(), SERIALTOOL_RECEIVER::COMPLETE);
  EXPECT_EQ(std::count(results.begin(), results.end(), SERIALTOOL_RECEIVER::COMPLETE), 1);
  SERIALTOOL_FRAME f = r.Frame();
  EXPECT_EQ(f.Whole(), good);
  EXPECT_TRUE(f.EtxOk && f.CrcOk);
  EXPECT_EQ(f.Letter, 'H');
  EXPECT_EQ(f.Node, 5);
  EXPECT_EQ(f.Sequence, 1);
  EXPECT_EQ(f.PayloadBytes(), QByteArray("OK"));

  // The next frame starts afresh even without a reset; damage shows in the checks.
  QByteArray bad = good;
  bad[7] = 'X';
  FeedAll(r, bad);
  f = r.Frame();
  EXPECT_TRUE(f.EtxOk);
  EXPECT_FALSE(f.CrcOk);
  bad = good;
  bad[10] = 0x04;
  FeedAll(r, bad);
  EXPECT_FALSE(r.Frame().EtxOk);
}

TEST(SerialToolFrame, LengthOutsideTheBoundsIsRefusedAtTheThirdByte) {
  struct CASE {
    const char *head;
    SERIALTOOL_RECEIVER::RESULT third;
  } cases[] = {{"020500", SERIALTOOL_RECEIVER::BAD_LENGTH}, {"020800", SERIALTOOL_RECEIVER::BAD_LENGTH},
               {"02409C", SERIALTOOL_RECEIVER::BAD_LENGTH}, {"020180", SERIALTOOL_RECEIVER::BAD_LENGTH},
               {"020000", SERIALTOOL_RECEIVER::BAD_LENGTH}, {"020900", SERIALTOOL_RECEIVER::MORE},
               {"020080", SERIALTOOL_RECEIVER::MORE}};
  for (const CASE &c : cases) {
    SERIALTOOL_RECEIVER r;
    const auto results = FeedAll(r, Hex(c.head));
    EXPECT_EQ(results[2], c.third) << c.head;
    EXPECT_EQ(r.Count(), 3) << c.head;
  }
  // A frame of the largest size fills the buffer exactly.
  SERIALTOOL_RECEIVER r;
  QByteArray big = Hex("020080");
  big.append(QByteArray(SERIALTOOL_MAX_FRAME - 3, '\x55'));
  const auto results = FeedAll(r, big);
  EXPECT_EQ(results.back(), SERIALTOOL_RECEIVER::COMPLETE);
  EXPECT_EQ(r.Frame().Length, SERIALTOOL_MAX_FRAME);
}

// Random streams rich in 0x02 and in plausible and absurd lengths: the receiver never holds
// more than its buffer, and every frame it completes has the length it announced (the
// sanitizer build watches every access).
TEST(SerialToolFrame, RandomStreamsStayInBounds) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 200; ++round) {
    SERIALTOOL_RECEIVER r;
    std::uniform_int_distribution<int> pick(0, 9), byte(0, 255), len(0, 0xFFFF);
    for (int i = 0; i < 20000; ++i) {
      uint8_t b = uint8_t(byte(random));
      const int p = pick(random);
      if (p == 0) b = SERIALTOOL_STX;
      const auto result = r.Feed(b);
      if (p == 1 && r.Count() == 1) {
        // Announce a length: mostly short, sometimes past the buffer.
        const int l = pick(random) < 7 ? 9 + (len(random) % 64) : len(random);
        r.Feed(uint8_t(l & 0xFF));
        r.Feed(uint8_t(l >> 8));
      }
      ASSERT_LE(r.Count(), SERIALTOOL_MAX_FRAME);
      if (result == SERIALTOOL_RECEIVER::COMPLETE) {
        const SERIALTOOL_FRAME f = r.Frame();
        ASSERT_GE(f.Length, SERIALTOOL_MIN_FRAME);
        ASSERT_EQ(f.Length, f.Bytes[1] | (f.Bytes[2] << 8));
        ASSERT_EQ(f.PayloadBytes().size(), f.Length - 9);
      }
    }
  }
}
