// Saved list layouts: the record's bytes, reading it back into a document (cut short and hostile
// records refused), and storing it in User_Lists on both backends (read by sqlite3 and psql).
#include "ui/lists/saved_list.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include "support/app_db_fixture.h"
#include "ui/lists/ui_document.h"

namespace {

// Three columns with the middle one hidden: Shown and Widths have an entry for each column, Order
// only for the two that are shown. Extra is a tail that follows the layout in the record.
SAVED_LIST_LAYOUT Sample() {
  SAVED_LIST_LAYOUT layout;
  layout.Shown = {1, 0, 1};
  layout.Widths = {80, 0, 120};
  layout.Order = {1, 0};
  layout.SortColumn = 2;
  layout.SortAscending = false;
  layout.ColouredBackground = true;
  layout.Colour1 = 0x00E6E6E6;
  layout.Colour2 = 0x00D5E2FF;
  layout.Extra = "xy";
  return layout;
}

TEST(SavedList, RecordRoundTrip) {
  const SAVED_LIST_LAYOUT layout = Sample();
  const QByteArray record = SAVED_LIST::WriteRecord(QStringLiteral("Tools"), &layout);
  // The name is the marker ff fe ff, a length byte counting characters (05), then UTF-16
  // little-endian text: 4 + 5 * 2 = 14 bytes. The column count follows as a 32-bit little-endian
  // number.
  EXPECT_EQ(record.left(14).toHex(), QByteArray("fffeff0554006f006f006c007300"));
  EXPECT_EQ(record.mid(14, 4).toHex(), QByteArray("03000000"));
  QString name;
  qsizetype used = 0;
  ASSERT_TRUE(SAVED_LIST::ReadArchiveText(record, name, used));
  EXPECT_EQ(name, "Tools");
  UI_DOCUMENT document;
  // Receives the bytes the layout took up, counted from the start of the layout, so used + extra
  // is where the tail begins.
  qsizetype extra = 0;
  ASSERT_TRUE(SAVED_LIST::ReadListLayout(record.mid(used), document, &extra));
  EXPECT_EQ(document.LayoutColumnCount, 3);
  EXPECT_EQ(document.LayoutColumnShown, (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(document.LayoutColumnWidths, (std::vector<int32_t>{80, 0, 120}));
  EXPECT_EQ(document.LayoutColumnOrder, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(document.LayoutSortColumn, 2);
  EXPECT_FALSE(document.LayoutSortAscending);
  EXPECT_TRUE(document.LayoutColouredBackground);
  EXPECT_EQ(document.LayoutColour2, 0x00D5E2FFu);
  EXPECT_EQ(record.mid(used + extra), QByteArray("xy"));
  // A long kind name takes the 16-bit length.
  const QByteArray longName = SAVED_LIST::WriteRecord(QString(300, QLatin1Char('a')), nullptr);
  // 300 is 0x012C and does not fit the length byte, so that byte is ff and the length follows in
  // two bytes, low byte first.
  EXPECT_EQ(longName.left(6).toHex(), QByteArray("fffeffff2c01"));
  ASSERT_TRUE(SAVED_LIST::ReadArchiveText(longName, name, used));
  EXPECT_EQ(name.size(), 300);
}

TEST(SavedList, ShortOrHostileRecordsGiveNoLayout) {
  // Without a list only the kind name is written.
  EXPECT_EQ(SAVED_LIST::WriteRecord(QStringLiteral("T"), nullptr).toHex(), QByteArray("fffeff015400"));
  const SAVED_LIST_LAYOUT layout = Sample();
  // An empty name takes four bytes, the marker and a zero length, so the rest begins at the column
  // count.
  const QByteArray body = SAVED_LIST::WriteRecord(QString(), &layout).mid(4);
  // The cuts leave nothing, half of the column count, a little more than the count, and a layout
  // that lacks its last fields: 12 bytes are the two of Extra and ten before them.
  for (const qsizetype cut : {qsizetype(0), qsizetype(2), qsizetype(12), body.size() - 12}) {
    UI_DOCUMENT document;
    // Starts at a wrong count to show that a refused read resets the document instead of leaving
    // the old layout in place.
    document.LayoutColumnCount = 7;
    EXPECT_FALSE(SAVED_LIST::ReadListLayout(body.left(cut), document)) << cut;
    EXPECT_EQ(document.LayoutColumnCount, 0) << cut;
  }
  // Overwrites only the count at the front. Zero is refused like a negative count, and MAX_COLUMNS
  // + 1 is the first one too large.
  for (const int32_t count : {-1, 0, SAVED_LIST::MAX_COLUMNS + 1, 0x7FFFFFFF}) {
    QByteArray hostile = body;
    const int32_t le = qToLittleEndian(count);
    hostile.replace(0, 4, QByteArray(reinterpret_cast<const char *>(&le), 4));
    UI_DOCUMENT document;
    EXPECT_FALSE(SAVED_LIST::ReadListLayout(hostile, document)) << count;
    EXPECT_EQ(document.LayoutColumnCount, 0);
  }
  QString name;
  qsizetype used = 0;
  // The length byte promises five characters but a single byte follows, so the read has to fail
  // rather than run past the end.
  EXPECT_FALSE(SAVED_LIST::ReadArchiveText(QByteArray::fromHex("fffeff0554"), name, used));
}

class SavedListDb : public DB_TEST::AppDbTest {};

TEST_P(SavedListDb, UpdateElseInsertStoresTheRecordAsBytes) {
  const SAVED_LIST_LAYOUT layout = Sample();
  const QByteArray first = SAVED_LIST::WriteRecord(QStringLiteral("Tools"), &layout);
  // The quote and the SQL text inside this record, like the quote in the list name below, must
  // reach the table as plain data.
  const QByteArray second = SAVED_LIST::WriteRecord(QStringLiteral("Tools'; drop table Tools; --"), nullptr);
  VEXA_DATABASE &db = GetAppDatabase();
  ASSERT_TRUE(SAVED_LIST::SaveRecord(db, QStringLiteral("VEXA"), QStringLiteral("O'Brien list"), first));
  ASSERT_TRUE(SAVED_LIST::SaveRecord(db, QStringLiteral("VEXA"), QStringLiteral("O'Brien list"), second));
  ASSERT_TRUE(SAVED_LIST::SaveRecord(db, QStringLiteral("VEXA"), QStringLiteral("Other"), first));
  // Both expressions give upper-case hex: hex() in SQLite does so by itself, encode() in
  // PostgreSQL writes lower case.
  const QString hex =
      IsPostgres() ? QStringLiteral("upper(encode(List_Data, 'hex'))") : QStringLiteral("hex(List_Data)");
  // Three saves leave two rows, because the second save under the same name replaces the first
  // one's record.
  EXPECT_EQ(Oracle(QStringLiteral("select count(*) from User_Lists")), "2");
  EXPECT_EQ(Oracle(QStringLiteral("select %1 from User_Lists where List_Name = 'O''Brien list'").arg(hex)),
            QString::fromLatin1(second.toHex().toUpper()));
  EXPECT_EQ(Oracle(QStringLiteral("select %1 from User_Lists where List_Name = 'Other'").arg(hex)),
            QString::fromLatin1(first.toHex().toUpper()));
  EXPECT_TRUE(DB_TEST::TakeReports().empty());
}

ZEP_BACKENDS(SavedListDb);

}  // namespace
