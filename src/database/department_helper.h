#pragma once
// Finding a department by name and adding it when it is missing: the home of the "Unknown"
// department that the tree, the test receiver and the tool merge put orphaned and new tools in.
// Any thread, on the caller's own (pooled) connection.
#include <QString>
#include <cstdint>

class DATABASE;

// The error tags of the three statements, as each caller names them.
struct DEPARTMENT_TAGS {
  QString Find;    // "select id from departments where department=..."
  QString Insert;  // "insert into Departments (Department) values(...)"
  QString LastId;  // the new row's id (DIALECT::LastInsertId)
};

// The id of the department with this name (compared as the database compares the column,
// without regard to case), inserting the department when there is none. False with id 0 when
// it can be neither found nor added (failures reported under the tags).
bool FindOrAddDepartment(DATABASE &db, const QString &name, int32_t &id, const DEPARTMENT_TAGS &tags);
