#pragma once
// UI_VIEW: the view base of every window of a document (the list views, the HTML, chart and
// form views derive from it). It belongs to one document, which knows it and goes with its last
// view; the template makes it and calls OnInitialUpdate once; the main frame's router hands it
// commands and asks it for their state. Owned by its frame (Qt parent); UI thread only.
#include <QPointer>
#include <QWidget>

#include "ui/lists/ui_command.h"
#include "ui/lists/ui_document.h"

class LIST_CONTROL;

class UI_VIEW : public QWidget, public COMMAND_TARGET {
  Q_OBJECT
 public:
  // The view joins the document's views at once.
  explicit UI_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~UI_VIEW() override;

  UI_DOCUMENT *GetDocument() const { return m_Document; }
  // The child frame the view sits in: the nearest enclosing MDI window, else its window.
  QWidget *GetParentFrame() const;

  // Once, after the document has taken its key and the view exists.
  virtual void OnInitialUpdate();
  // Loads the data again (the refresh command, the main frame's notifications).
  virtual void Refresh();
  // The view's list, or null for a view without one.
  virtual LIST_CONTROL *GetList() const;
  // Asked by GENERAL_DOC::CanCloseFrame before the frame closes.
  virtual bool CanCloseView();

 private:
  QPointer<UI_DOCUMENT> m_Document;
};
