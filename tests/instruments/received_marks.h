#pragma once
// What the application installs for the list merges: every bench tester's received mark of the
// merged list cleared inside the merge's transaction.
#include "database/database.h"
#include "instruments/list_processor.h"

inline void InstallReceivedMarkClears() {
  const auto clear = [](const char *column) {
    return [column](DATABASE &db) {
      return db.Execute(
          QStringLiteral("update test_devices set %1=null where model='Z-Rig' or model='Z-RigXL'")
              .arg(QLatin1String(column)),
          QStringLiteral("APP"));
    };
  };
  SetListReceivedMarks({clear("received_templates"), clear("received_targets"), clear("received_tools"),
                        clear("received_transducers")});
}
