#pragma once
// FORM_DOC: the document of a window that shows a printed form page by page; it holds nothing but
// its key and explains the mouse in the status bar. Made by its template; UI thread only.
#include "ui/lists/ui_document.h"

class FORM_DOC : public UI_DOCUMENT {
  Q_OBJECT
 public:
  using UI_DOCUMENT::UI_DOCUMENT;
  QString GetStatusText() const override;
};
