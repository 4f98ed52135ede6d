# Sample rows for a new database; each insert runs only while its table is empty.
insert into Departments (Department) select 'Sample' where not exists (select Id from Departments)
insert into Tool_Templates (Model_Number, Tool_Type, Rated_Torque, Rated_Torque_Units, \
 Calibrate_Across_Range, Repeat_Count, Upper_Percentage, Lower_Percentage, Target_Percentage1F, \
 Allow_Dial_Measurement_Mode, Allow_Clutch_Measurement_Mode, Allow_Screwdriver_Measurement_Mode, \
 Allow_Click_Measurement_Mode, Allow_Stall_Measurement_Mode, Allow_Pulse_Measurement_Mode, \
 Allow_Graph_Measurement_Mode) \
 select 'SAMPLE', 'Other', 10, 'N·m', 'N', 1, 5, 5, 100, 'Y', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y' \
 where not exists (select Id from Tool_Templates)
insert into Tools (Serial_Number, Tool_Template_Id, Department_Id) \
 select 'SAMPLE', (select min(Id) from Tool_Templates where Model_Number = 'SAMPLE'), \
 (select min(Id) from Departments where Department = 'SAMPLE') \
 where not exists (select Id from Tools)
