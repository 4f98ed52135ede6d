#pragma once
// CHILDFRAME: the MDI child window of every document window. It holds one view of one document
// (the view is its widget), can be kept from activating itself while its view decides whether
// to show at all, calls an activation-and-size callback, asks the document before it closes and
// tells the main frame when it is gone. CHILDFRAME_WITH_ERASE paints its own background and
// sunken edge; every document template makes that one. Owned by the MDI client; UI thread only.
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>

#include "app/command_map.h"

class UI_DOCUMENT;
class UI_DOCTEMPLATE;
class UI_VIEW;

class CHILDFRAME : public QMdiSubWindow, public COMMAND_TARGET {
 public:
  explicit CHILDFRAME(UI_DOCTEMPLATE *docTemplate = nullptr);
  ~CHILDFRAME() override;

  // Puts the view in (the frame owns it) and follows its document's title.
  void SetView(UI_VIEW *view);
  UI_VIEW *GetView() const;
  UI_DOCUMENT *GetDocument() const;
  UI_DOCTEMPLATE *GetDocTemplate() const { return DocTemplate; }

  // Shows the frame maximised and makes it the active child, unless it may not activate itself
  // (its flag, or the "noActivate" property a view sets); then the callback.
  virtual void ActivateFrame();
  // While set, ActivateFrame does nothing.
  void SetNoActivate(bool noActivate) { NoActivate = noActivate; }
  bool IsNoActivate() const;
  // Closes the frame without asking its document (Close All has asked every document first).
  void CloseWithoutAsking();
  // Called after activation and after each resize.
  void SetActivateCallback(std::function<void()> callback) { Callback = std::move(callback); }

 protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  UI_DOCTEMPLATE *DocTemplate;
  bool NoActivate = false;
  bool ClosingWithoutAsking = false;
  std::function<void()> Callback;
};

class CHILDFRAME_WITH_ERASE : public CHILDFRAME {
 public:
  using CHILDFRAME::CHILDFRAME;

 protected:
  void paintEvent(QPaintEvent *event) override;
};
