#pragma once
// The operations the dialog base calls on the list control of the list framework. The list
// control implements this interface; a dialog finds it behind a focused widget or its control
// 7018. Tests use a double. UI thread.
#include <QString>

class QWidget;

class LIST_CONTROL_SERVICES {
 public:
  virtual ~LIST_CONTROL_SERVICES() = default;
  // The standard look of every list (full-row select, hot tracking, movable columns, tips).
  virtual void SetupStyles() = 0;
  // The header's images from a bitmap resource, white as the mask colour; redraws the sort mark.
  virtual void SetHeaderImageList(int bitmapId, int imageWidth) = 0;
  // Column widths under the key: the string "Column Widths" (the widths in column order, "%d"
  // each, joined by ","; the older DWORD values "Column %d" are read when it is missing) and the
  // binary "Column Order" (one 32-bit integer per display position). True when a layout was read.
  virtual bool LoadColumnLayout(const QString &keyPath) = 0;
  virtual void SaveColumnLayout(const QString &keyPath) = 0;
  // Titles and rows in display order as TAB-separated lines ending in CR LF; with visible
  // columns only, columns of width 0 are left out.
  virtual void CopyToClipboard(bool selectedOnly, bool visibleColumnsOnly) = 0;
  // Sizes of 0 or less and an empty face take the list's defaults.
  virtual void Print(const QString &title, int titleSize, int textSize, bool selectedOnly, bool grid,
                     const QString &face) = 0;
  // The list's text search with the text (the former message 0x8200) / continued (0x8201);
  // true when a cell was found.
  virtual bool FindText(const QString &text) = 0;
  virtual bool FindNext() = 0;
  virtual int GetItemCount() const = 0;
  // The first selected row, or -1.
  virtual int GetFirstSelected() const = 0;
  virtual void SetRedraw(bool redraw) = 0;
};

// The list services behind a widget, or null when it is not a list control.
LIST_CONTROL_SERVICES *ListServicesOf(QWidget *widget);
