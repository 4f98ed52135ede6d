#pragma once
// The list window of every transducer (TRANSDUCERS_DOC, TRANSDUCERS_VIEW, TRANSDUCERS_LIST) with
// Add, Modify and Delete through TRANSDUCERS_DIALOG. The clockwise and counter-clockwise columns
// are titled with arrows when a font that has them is there. Made by the transducers' document
// template; UI thread only.
#include <functional>

#include "ui/lists/general_view.h"
#include "ui/lists/ui_document.h"
#include "views/register_view.h"

class TRANSDUCERS_DOC : public GENERAL_DOC {
  Q_OBJECT
 public:
  using GENERAL_DOC::GENERAL_DOC;

 protected:
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;
};

// Draws the arrow titles of the header with the symbol font.
class TRANSDUCERS_LIST : public GENERAL_LIST {
  Q_OBJECT
 public:
  using GENERAL_LIST::GENERAL_LIST;
  int OnHeaderCustomDraw(LIST_HEADER_DRAW &draw) override;
};

class TRANSDUCERS_VIEW : public REGISTER_VIEW {
  Q_OBJECT
 public:
  static constexpr int POPUP_MENU = 1012;

  explicit TRANSDUCERS_VIEW(UI_DOCUMENT *document, QWidget *parent = nullptr);
  ~TRANSDUCERS_VIEW() override;

  void OnInitialUpdate() override;
  QString GetViewName() const override { return QStringLiteral("TransducersView"); }
  void Fill() override;
  int GetPopupMenuId() const override { return POPUP_MENU; }
  GENERAL_LIST *GetList() const override { return List; }
  void OnAdd() override;
  void OnModify() override;
  void OnDelete() override;
  // The column titles: string 259, with the arrows in the fifth and sixth when the symbol font
  // has them.
  static QString ColumnTitles();
  // Whether the symbol font draws both arrows; a test may answer instead (null: the font decides).
  static bool HasSymbolFont();
  static void SetSymbolFontCheck(std::function<bool()> check);

 private:
  TRANSDUCERS_LIST *List;
};
