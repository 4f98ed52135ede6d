#pragma once
// UI_DOCUMENT: the document of every window. It is opened with a key record (a tool, a
// certificate number, a set of test ids, a search; none for a template's full list), never a
// file, and keeps its own copy of the key. It knows its views and goes when the last one goes.
// It adds the time its data was last loaded, an optional saved-list name with that list's
// layout, and the close rule. GENERAL_DOC, the document of every list window, also asks its
// first view before its frame closes. Created by its template; UI thread only.
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/win_types.h"
#include "ui/lists/ui_command.h"

class UI_VIEW;
class QWidget;

// A key record as a document keeps it: copied and compared through these two.
class DOCUMENT_KEY {
 public:
  virtual ~DOCUMENT_KEY() = default;
  virtual std::unique_ptr<DOCUMENT_KEY> Clone() const = 0;
  virtual bool Equals(const DOCUMENT_KEY &other) const = 0;
};

// A key record of any small value type with copy and ==, e.g. KEY_RECORD<TESTS_KEY>.
template <typename T>
class KEY_RECORD final : public DOCUMENT_KEY {
 public:
  KEY_RECORD() = default;
  explicit KEY_RECORD(T value) : Value(std::move(value)) {}
  std::unique_ptr<DOCUMENT_KEY> Clone() const override { return std::make_unique<KEY_RECORD>(Value); }
  bool Equals(const DOCUMENT_KEY &other) const override {
    const auto *same = dynamic_cast<const KEY_RECORD *>(&other);
    return same && same->Value == Value;
  }
  T Value{};
};

class UI_DOCUMENT : public QObject, public COMMAND_TARGET {
  Q_OBJECT
 public:
  explicit UI_DOCUMENT(QObject *parent = nullptr);
  ~UI_DOCUMENT() override;

  // ---- opening ----
  // Copies the key (null: none) before anything else, then OnOpenDocument. False: the document
  // did not open and its template discards it.
  bool OpenDocument(const DOCUMENT_KEY *key);
  const DOCUMENT_KEY *GetKey() const { return m_Key.get(); }
  // The document's own copy of its key as the value type it was opened with, or null.
  template <typename T>
  const T *GetKeyValue() const {
    const auto *record = dynamic_cast<const KEY_RECORD<T> *>(m_Key.get());
    return record ? &record->Value : nullptr;
  }
  // An equal key, or both without one: what open-or-activate looks for.
  bool HasKey(const DOCUMENT_KEY *key) const;

  QString GetTitle() const { return m_Title; }
  void SetTitle(const QString &title);

  // ---- views ----
  const QList<UI_VIEW *> &GetViews() const { return m_Views; }
  UI_VIEW *GetFirstView() const { return m_Views.isEmpty() ? nullptr : m_Views.front(); }
  // Called by UI_VIEW as it comes and goes; the document is deleted (later) with its last view
  // unless auto-delete is off (a document the caller owns itself).
  void AddView(UI_VIEW *view);
  void RemoveView(UI_VIEW *view);
  void SetAutoDelete(bool autoDelete) { m_AutoDelete = autoDelete; }

  bool IsModified() const { return m_Modified; }
  void SetModifiedFlag(bool modified = true) { m_Modified = modified; }

  // "Data loaded : %s" with the load time as a short date and time with seconds; empty when the
  // data was never loaded.
  virtual QString GetStatusText() const;
  // The list kind under which the document's list may be saved; empty when it may not.
  virtual QString GetSavedListName() const;
  // Asked before the document closes: with a saved-list name, a modified document asks whether
  // to keep the selection (No forgets the name). Never refuses.
  virtual bool SaveModified();
  // True unless this frame shows the document's last views and SaveModified refuses.
  virtual bool CanCloseFrame(QWidget *frame);

  // Decimal text typed with ',' or '.' as the decimal separator (the later of the two when both
  // are there, the other one then grouping digits); 0 when it is no number.
  static double StringToDouble(QStringView text);

  // ---- data ----
  TIME64 LoadTime{0};     // when the data was last loaded; 0 = never
  QString SavedListName;  // the name the list's layout is saved under; empty = none
  // The layout of a saved list; LayoutColumnCount 0 = none.
  int32_t LayoutColumnCount = 0;
  int32_t LayoutSortColumn = 0;
  bool LayoutSortAscending = true;
  std::vector<int32_t> LayoutColumnShown;   // non-zero = shown
  std::vector<int32_t> LayoutColumnWidths;  // pixels
  std::vector<int32_t> LayoutColumnOrder;   // display order of the list's columns
  bool LayoutColouredBackground = false;
  COLORREF LayoutColour1 = 0;
  COLORREF LayoutColour2 = 0;

 signals:
  void TitleChanged(const QString &title);

 protected:
  // Takes what the document needs from its own copy of the key (GetKeyValue); the base accepts
  // any key and none.
  virtual bool OnOpenDocument(const DOCUMENT_KEY *key);

 private:
  std::unique_ptr<DOCUMENT_KEY> m_Key;
  QString m_Title;
  QList<UI_VIEW *> m_Views;
  bool m_Modified = false;
  bool m_AutoDelete = true;
};

class GENERAL_DOC : public UI_DOCUMENT {
  Q_OBJECT
 public:
  using UI_DOCUMENT::UI_DOCUMENT;
  // The base rule, then the first view's CanCloseView (only the first view is asked).
  bool CanCloseFrame(QWidget *frame) override;
};
