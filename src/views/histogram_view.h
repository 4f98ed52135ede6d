#pragma once
// The histogram windows: HISTOGRAM_DOC holds the readings of a statistics page (STATS_KEY);
// HISTOGRAM_TORQUE_VIEW and HISTOGRAM_ANGLE_VIEW count the torques or the angles into classes and
// draw the frequencies as bars. Made by the two histogram templates; UI thread only.
#include "foundation/arrays.h"
#include "ui/lists/chart_view.h"
#include "ui/lists/histogram_classes.h"
#include "ui/lists/ui_document.h"
#include "views/statistics_page.h"

enum : int { IDR_CHART_EXPORT_POPUP = 1016 };

class HISTOGRAM_DOC : public UI_DOCUMENT {
  Q_OBJECT
 public:
  using KEY = KEY_RECORD<STATS_KEY>;
  using UI_DOCUMENT::UI_DOCUMENT;
  const STATS_KEY &GetStatsKey() const { return Key; }

 protected:
  bool OnOpenDocument(const DOCUMENT_KEY *key) override;

 private:
  STATS_KEY Key;
};

class HISTOGRAM_VIEW : public GENERAL_GRAPH_VIEW2 {
  Q_OBJECT
 public:
  using GENERAL_GRAPH_VIEW2::GENERAL_GRAPH_VIEW2;

  void OnInitialUpdate() override;
  int GetPopupMenuId() const override { return IDR_CHART_EXPORT_POPUP; }
  QChart *MakeChart(const QSize &size, CHART_TIPS *tips) override;
  // The readings counted and the x-axis title.
  virtual const DOUBLE_ARRAY &GetValues() const = 0;
  virtual QString GetValueTitle() const = 0;
  CHART_DESCRIPTION Describe(const QSize &size) const;

 protected:
  const STATS_KEY &Key() const;
};

class HISTOGRAM_TORQUE_VIEW : public HISTOGRAM_VIEW {
  Q_OBJECT
 public:
  using HISTOGRAM_VIEW::HISTOGRAM_VIEW;
  const DOUBLE_ARRAY &GetValues() const override { return Key().Torques; }
  QString GetValueTitle() const override { return Key().Units; }
};

class HISTOGRAM_ANGLE_VIEW : public HISTOGRAM_VIEW {
  Q_OBJECT
 public:
  using HISTOGRAM_VIEW::HISTOGRAM_VIEW;
  const DOUBLE_ARRAY &GetValues() const override { return Key().Angles; }
  QString GetValueTitle() const override;
};
