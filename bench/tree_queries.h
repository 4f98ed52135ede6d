#pragma once
// The statements one refill of the department and tool tree runs (the recalibration list's two
// and the tree's six, as src/app/tree_fill.cpp and src/certificates/recal_list.cpp word them), in
// the SQLite dialect: what the sqlite3 command-line tool runs beside the tree (tree_bench) and the
// C API beside the start-up (startup_bench). Keep them the program's own, or the ratio lies.
inline const char *const kFillQueries =
    "Select id,department from departments order by department;\n"
    "select "
    "t.Recalibration_Frequency,t.Scrapped,max(ct.test_time),t.Serial_Number,tt.model_number,d.department "
    "from tools t join departments d on t.department_id=d.id left join Certificate_Tests2 ct on "
    "t.serial_number=ct.tool_serial_number left join tool_templates tt on t.tool_template_id=tt.id group by "
    "t.id,t.Recalibration_Frequency,t.Scrapped,t.Serial_Number,tt.model_number,d.department order by "
    "t.Serial_Number;\n"
    "select distinct ts.tool_serial_number,tt.model_number from tests ts join tools t on "
    "ts.tool_serial_number=t.serial_number left join tool_templates tt on t.tool_template_id=tt.id where "
    "ts.calibration_id is not null and ts.calibration_id>0 and ts.certificate_number is null and "
    "t.Scrapped='N';\n"
    "Select t.id,t.serial_number,y.model_number,t.department_id,t.Model_Number,t.Scrapped from tools t left "
    "join "
    "tool_templates y on t.tool_template_id=y.id order by t.serial_number;\n"
    "select distinct l.id,l.department_id,t.workpiece_comment from (select distinct "
    "tool_serial_number,workpiece_comment from tests where mode<>'GRAPH' and Is_ISO_Test='N' and "
    "is_deleted is null) t join tools l on t.tool_serial_number=l.serial_number "
    "order by l.id,t.workpiece_comment;\n"
    "select distinct l.id,l.department_id,t.test_day,t.calibration_id from (select distinct "
    "tool_serial_number,calibration_id,date(test_time) as test_day from tests where mode<>'GRAPH' and "
    "Is_ISO_Test='Y' and is_deleted is null) t join tools l on t.tool_serial_number=l.serial_number "
    "order by l.id,t.calibration_id,3;\n"
    "select l.id,l.department_id,t.certificate_number,t.test_time from certificate_tests2 t join tools l on "
    "t.tool_serial_number=l.serial_number where t.ExtraResultNo is null or t.ExtraResultNo=0 order by "
    "l.id,t.test_time,t.certificate_number;\n"
    "select distinct l.id,l.department_id,date(t.test_time) from tests t join tools l on "
    "t.tool_serial_number=l.serial_number where t.mode='GRAPH' and t.is_deleted is null order by l.id,3;\n";
