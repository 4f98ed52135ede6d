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
  // Column widths ("Column Widths", values "Column %d") and order ("Column Order") under the key.
  virtual bool LoadColumnLayout(const QString &keyPath) = 0;
  virtual void SaveColumnLayout(const QString &keyPath) = 0;
  virtual void CopyToClipboard(bool selectedOnly, bool visibleColumnsOnly) = 0;
  virtual void Print(const QString &title, int value1, int value2, bool selectedOnly, bool flag,
                     const QString &extraText) = 0;
  // Runs the list's text search with the text (the former message 0x8200) / continues it (0x8201).
  virtual void FindText(const QString &text) = 0;
  virtual void FindNext() = 0;
  virtual int GetItemCount() const = 0;
  // The first selected row, or -1.
  virtual int GetFirstSelected() const = 0;
  virtual void SetRedraw(bool redraw) = 0;
};

// The list services behind a widget, or null when it is not a list control.
LIST_CONTROL_SERVICES *ListServicesOf(QWidget *widget);
