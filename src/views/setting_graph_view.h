#pragma once
// The setting graph of a certificate: SETTING_GRAPH_DOC reads the certificate's row of
// Certificate_Tests2 (key: the certificate number itself), SETTING_GRAPH_VIEW draws the mean
// reading of each set point against the tool's setting, with a second torque scale on top, and
// exports the points. Made by the setting graph template; UI thread only.
#include <cstdint>

#include "ui/lists/chart_view.h"
#include "ui/lists/setting_graph_data.h"
#include "ui/lists/ui_document.h"

class SETTING_GRAPH_DOC : public UI_DOCUMENT {
  Q_OBJECT
 public:
  using KEY = KEY_RECORD<int32_t>;
  using UI_DOCUMENT::UI_DOCUMENT;

  const SETTING_GRAPH_DATA &GetData() const { return Data; }
  // Asks for a file and writes the set points into it.
  void Export(QWidget *parent);

 protected:
  // False (nothing opens) for a number below 1, no row, or a failed statement.
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;

 private:
  SETTING_GRAPH_DATA Data;
};

class SETTING_GRAPH_VIEW : public GENERAL_GRAPH_VIEW2 {
  Q_OBJECT
 public:
  using GENERAL_GRAPH_VIEW2::GENERAL_GRAPH_VIEW2;

  int GetPopupMenuId() const override { return 1016; }
  QChart *MakeChart(const QSize &size, CHART_TIPS *tips) override;
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;
  CHART_DESCRIPTION Describe(const QSize &size) const;

 private:
  SETTING_GRAPH_DOC *Doc() const;
};
