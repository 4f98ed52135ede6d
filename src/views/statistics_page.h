#pragma once
// The statistics page: STATS_DOC holds the readings chosen in a tests list (STATS_KEY), STATS_VIEW
// writes them as an HTML page (head box, torque box, angle box when the tests have angles) and
// opens the torque and angle histograms of the same key. Made by the statistics template; UI
// thread only.
#include <QString>
#include <algorithm>

#include "foundation/arrays.h"
#include "foundation/win_types.h"
#include "ui/lists/html_view.h"
#include "ui/lists/ui_document.h"

// The readings of a statistics page or histogram, filled by the tests list's commands.
struct STATS_KEY {
  QString ToolSerial;
  QString Units;
  QString WorkId;         // may be empty
  TIME64 Date{0};         // time of the set's first test
  double Target = 0;      // 0: no target
  double UpperLimit = 0;  // percent of the target
  double LowerLimit = 0;
  DOUBLE_ARRAY Torques;
  double AngleTarget = 0;      // degrees; 0: no target
  double AngleUpperLimit = 0;  // degrees added to the target
  double AngleLowerLimit = 0;
  DOUBLE_ARRAY Angles;  // 0 for a test without angle

  bool operator==(const STATS_KEY &o) const {
    const auto same = [](const DOUBLE_ARRAY &a, const DOUBLE_ARRAY &b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end());
    };
    return ToolSerial == o.ToolSerial && Units == o.Units && WorkId == o.WorkId && Date == o.Date &&
           Target == o.Target && UpperLimit == o.UpperLimit && LowerLimit == o.LowerLimit &&
           same(Torques, o.Torques) && AngleTarget == o.AngleTarget && AngleUpperLimit == o.AngleUpperLimit &&
           AngleLowerLimit == o.AngleLowerLimit && same(Angles, o.Angles);
  }
};

enum : int {
  IDR_STATS_POPUP = 1015,
  ID_VIEW_HISTOGRAM_TORQUE = 34017,
  ID_VIEW_HISTOGRAM_ANGLE = 34059,
};

class STATS_DOC : public UI_DOCUMENT {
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

class STATS_VIEW : public GENERAL_HTML_VIEW {
  Q_OBJECT
 public:
  using GENERAL_HTML_VIEW::GENERAL_HTML_VIEW;

  void OnInitialUpdate() override;
  void WritePage() override;
  int GetPopupMenuId() const override { return IDR_STATS_POPUP; }
  bool OnCommand(int id) override;
  bool OnUpdateCommand(COMMAND_UI &ui) override;
  bool HasAngles() const { return HasAnglesFlag; }

 private:
  const STATS_KEY *Key() const;
  bool HasAnglesFlag = false;
};
