#pragma once
// Saved list layouts: the record a list view keeps under a name in User_Lists (visible columns,
// widths, order, sort, colours and the view's own data), its reader into a document's layout
// fields, and the update-else-insert that stores it. Pure functions over bytes and a database;
// any thread that owns the connection.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/win_types.h"

class DATABASE;
class UI_DOCUMENT;

struct SAVED_LIST_LAYOUT {
  std::vector<uint32_t> Shown;  // per column title: non-zero = shown
  std::vector<int32_t> Widths;  // per column title: 0 for a hidden column
  std::vector<int32_t> Order;   // display order of the list-control columns
  int32_t SortColumn = 0;
  bool SortAscending = true;
  bool ColouredBackground = false;
  COLORREF Colour1 = 0, Colour2 = 0;
  QByteArray Extra;  // the view's own data, written after the rest
};

namespace SAVED_LIST {

// Counts above this are no layout of ours.
constexpr int32_t MAX_COLUMNS = 4096;

// The record: the list kind name as archive text, then (when the layout has columns) the layout.
QByteArray WriteRecord(const QString &kindName, const SAVED_LIST_LAYOUT *layout);
// The archive text at the start of the bytes; its length in bytes through `used`; false when
// the bytes hold none.
bool ReadArchiveText(QByteArrayView bytes, QString &text, qsizetype &used);
// Reads the layout (the record after the kind name) into the document's layout fields. When the
// bytes are cut short or a count is negative or too large: false, and the document has no
// layout (column count 0). `extraOffset` receives where the view's own data starts.
bool ReadListLayout(QByteArrayView bytes, UI_DOCUMENT &document, qsizetype *extraOffset = nullptr);
// Stores the record under the user id and list name: update, else insert; the record is bound
// as a binary parameter. False on a database failure (reported by the connection).
bool SaveRecord(DATABASE &database, const QString &userId, const QString &listName, const QByteArray &record);

}  // namespace SAVED_LIST
