/*
 * Converts a list layout to and from one little-endian byte record and stores such records in
 * User_Lists. WriteRecord puts the kind name first and the layout behind it; reading takes two
 * steps in the same order, with ReadArchiveText reporting how many bytes the name used and
 * ReadListLayout expecting the bytes after it. The fields carry no tags, so writer and reader must
 * change together or stored records are misread.
 */
#include "ui/lists/saved_list.h"

#include <QtEndian>

#include "database/database.h"
#include "database/query_ostrstream.h"
#include "ui/lists/ui_document.h"

namespace SAVED_LIST {

namespace {

// T decides how many bytes are written, so callers name it explicitly instead of leaving it to the
// argument's type.
template <typename T>
void Put(QByteArray &out, T value) {
  const T le = qToLittleEndian(value);
  out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

// Reads little-endian values in order; any read past the end marks the reader failed.
class READER {
 public:
  // Keeps only a view: the bytes must outlive the reader.
  explicit READER(QByteArrayView bytes) : m_Bytes(bytes) {}
  template <typename T>
  T Get() {
    // A failure is lasting: later calls return zero values without moving on, so a caller can read
    // several fields and test Failed() once at the end.
    if (m_Failed || m_Bytes.size() - m_At < qsizetype(sizeof(T))) {
      m_Failed = true;
      return T();
    }
    T value = qFromLittleEndian<T>(m_Bytes.data() + m_At);
    m_At += sizeof(T);
    return value;
  }
  bool Failed() const { return m_Failed; }
  qsizetype At() const { return m_At; }
  qsizetype Left() const { return m_Bytes.size() - m_At; }

 private:
  QByteArrayView m_Bytes;
  qsizetype m_At = 0;
  bool m_Failed = false;
};

}  // namespace

QByteArray WriteRecord(const QString &kindName, const SAVED_LIST_LAYOUT *layout) {
  QByteArray out;
  // These three bytes mark the text as 16-bit characters; ReadArchiveText refuses a record without
  // them.
  Put<uint8_t>(out, 0xFF);
  Put<uint16_t>(out, 0xFFFE);
  const qsizetype length = kindName.size();
  // The highest value of each size announces the next size. A length of 5 is the single byte 05,
  // while 300 is FF followed by 2C 01. A length of 0xFF therefore needs the two-byte form, and
  // 0xFFFE, the value used in the mark above, already goes on to four bytes.
  if (length < 0xFF) {
    Put<uint8_t>(out, uint8_t(length));
  } else if (length < 0xFFFE) {
    Put<uint8_t>(out, 0xFF);
    Put<uint16_t>(out, uint16_t(length));
  } else {
    Put<uint8_t>(out, 0xFF);
    Put<uint16_t>(out, 0xFFFF);
    Put<uint32_t>(out, uint32_t(length));
  }
  for (const QChar c : kindName) Put<uint16_t>(out, c.unicode());
  // The record then ends after the name, and ReadListLayout, finding no count there, reports that
  // there is no layout.
  if (!layout || layout->Shown.empty()) return out;
  Put<int32_t>(out, int32_t(layout->Shown.size()));
  for (size_t i = 0; i < layout->Shown.size(); ++i) {
    Put<uint32_t>(out, layout->Shown[i]);
    // Widths may be shorter than Shown; a 0 fills the gap so that each column still takes its 8
    // bytes.
    Put<int32_t>(out, i < layout->Widths.size() ? layout->Widths[i] : 0);
  }
  Put<int32_t>(out, int32_t(layout->Order.size()));
  for (const int32_t column : layout->Order) Put<int32_t>(out, column);
  Put<int32_t>(out, layout->SortColumn);
  Put<uint8_t>(out, layout->SortAscending ? 1 : 0);
  Put<uint8_t>(out, layout->ColouredBackground ? 1 : 0);
  Put<uint32_t>(out, layout->Colour1);
  Put<uint32_t>(out, layout->Colour2);
  // Extra has no length in front of it and simply runs to the end of the record, so it has to stay
  // last.
  out += layout->Extra;
  return out;
}

bool ReadArchiveText(QByteArrayView bytes, QString &text, qsizetype &used) {
  READER reader(bytes);
  if (reader.Get<uint8_t>() != 0xFF || reader.Get<uint16_t>() != 0xFFFE) return false;
  qint64 length = reader.Get<uint8_t>();
  if (length == 0xFF) {
    length = reader.Get<uint16_t>();
    if (length == 0xFFFF) length = reader.Get<uint32_t>();
  }
  // Tested before the loop so that a false length cannot build a long text out of zeros. With
  // length as a 64-bit value, doubling a four-byte count does not overflow.
  if (reader.Failed() || length * 2 > reader.Left()) return false;
  QString result;
  for (qint64 i = 0; i < length; ++i) result += QChar(reader.Get<uint16_t>());
  // The outputs are set only here, so a failed read leaves the caller's values alone.
  text = result;
  used = reader.At();
  return true;
}

bool ReadListLayout(QByteArrayView bytes, UI_DOCUMENT &document, qsizetype *extraOffset) {
  document.LayoutColumnCount = 0;  // no saved layout unless the whole record reads
  READER reader(bytes);
  const int32_t count = reader.Get<int32_t>();
  // A column takes 8 bytes, so a count of 3 needs 24 bytes left. A count the bytes cannot hold
  // ends here, before the vectors grow.
  if (reader.Failed() || count <= 0 || count > MAX_COLUMNS || reader.Left() < qsizetype(count) * 8)
    return false;
  std::vector<int32_t> shown, widths;
  for (int32_t i = 0; i < count; ++i) {
    shown.push_back(int32_t(reader.Get<uint32_t>()));
    widths.push_back(reader.Get<int32_t>());
  }
  const int32_t listColumns = reader.Get<int32_t>();
  if (reader.Failed() || listColumns < 0 || listColumns > MAX_COLUMNS ||
      reader.Left() < qsizetype(listColumns) * 4)
    return false;
  std::vector<int32_t> order;
  for (int32_t i = 0; i < listColumns; ++i) order.push_back(reader.Get<int32_t>());
  const int32_t sortColumn = reader.Get<int32_t>();
  const bool ascending = reader.Get<uint8_t>() != 0;
  const bool coloured = reader.Get<uint8_t>() != 0;
  const COLORREF colour1 = reader.Get<uint32_t>(), colour2 = reader.Get<uint32_t>();
  if (reader.Failed()) return false;
  // Nothing can fail from here on. After an earlier return the other layout fields still hold
  // their old values, and only the count of 0 says that they do not apply.
  document.LayoutColumnCount = count;
  document.LayoutColumnShown = std::move(shown);
  document.LayoutColumnWidths = std::move(widths);
  document.LayoutColumnOrder = std::move(order);
  document.LayoutSortColumn = sortColumn;
  document.LayoutSortAscending = ascending;
  document.LayoutColouredBackground = coloured;
  document.LayoutColour1 = colour1;
  document.LayoutColour2 = colour2;
  // Counted from the start of these bytes, not from the start of a record that still has its kind
  // name.
  if (extraOffset) *extraOffset = reader.At();
  return true;
}

bool SaveRecord(DATABASE &database, const QString &userId, const QString &listName,
                const QByteArray &record) {
  const std::vector<SQL_PARAMETER> parameters{SQL_PARAMETER('b', record)};
  QUERY_OSTRSTREAM update;
  update << "update User_Lists set List_Data=? where Userid=" << Quote << userId << " and List_Name=" << Quote
         << listName;
  int32_t rows = 0;
  if (!database.ExecuteWithParameters(update, rows, QStringLiteral("GENERALVIEW-2"), parameters, true))
    return false;
  // An update that touched no row means nothing is stored under this name yet, so the insert
  // follows. A failed update has already returned and does not lead to an insert.
  if (rows > 0) return true;
  QUERY_OSTRSTREAM insert;
  insert << "insert into User_Lists (Userid, List_Name, List_Data) values (" << Quote << userId << ", "
         << Quote << listName << ", ?)";
  return database.ExecuteWithParameters(insert, QStringLiteral("GENERALVIEW-3"), parameters, true);
}

}  // namespace SAVED_LIST
