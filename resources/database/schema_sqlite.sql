# Schema of the application database, SQLite dialect. Run at every start-up with failures
# passed over: on a new file every create succeeds, on an older one the alter statements add
# the columns it lacks. Statements continue over lines ending in a backslash.

create table System_Parameters ( \
  Name varchar(60) not null collate nocase, \
  Value varchar(255), \
  primary key (Name))
insert into System_Parameters values('DBVERSION','4')

# not using this at the moment; using the registry
create table User_Settings ( \
  Userid varchar(10) not null collate nocase, \
  KeyName varchar(255) not null collate nocase, \
  Item varchar(255) not null collate nocase, \
  Data blob, \
  primary key (Userid, KeyName, Item))

# Saved lists of the list views, keyed by user and list name.
create table User_Lists ( \
  Userid varchar(10) not null collate nocase, \
  List_Name varchar(255) not null collate nocase, \
  List_Data blob, \
  primary key (Userid, List_Name))

create table Departments ( \
  Id integer not null primary key autoincrement, \
  Department varchar(100) not null collate nocase, \
  Name varchar(100) collate nocase, \
  Address varchar(255) collate nocase)
alter table Departments add Name varchar(100) collate nocase
alter table Departments add Address varchar(255) collate nocase

create table Targets ( \
  Id integer not null primary key autoincrement, \
  Name varchar(30) not null collate nocase, \
  Description varchar(60) collate nocase, \
  Target float not null, \
  Rated_Torque_Units varchar(10) not null, \
  Upper_Percentage float not null, \
  Lower_Percentage float not null, \
  Direction smallint not null, \
  Results_Per_Test smallint not null, \
  Tool_Stop float not null, \
  Internal_Snug_Torque_Trigger char(1) not null check (Internal_Snug_Torque_Trigger in ('Y','N')), \
  Snug_Torque float not null, \
  Angle_Limits char(1) not null check (Angle_Limits in ('Y','N')), \
  Angle_Direction smallint not null, \
  Angle_Target integer, \
  Angle_Upper integer, \
  Angle_Lower integer, \
  Angle_TargetF float not null, \
  Angle_UpperF float not null, \
  Angle_LowerF float not null, \
  Next_Target varchar(30) collate nocase)
alter table Targets add Angle_TargetF float
alter table Targets add Angle_UpperF float
alter table Targets add Angle_LowerF float
alter table Targets add Next_Target varchar(30) collate nocase
update Targets set Angle_TargetF = Angle_Target, Angle_UpperF = Angle_Upper, Angle_LowerF = Angle_Lower where Angle_TargetF is null
create unique index Targets_Name_Index on Targets (Name)

create table Tool_Templates ( \
  Id integer not null primary key autoincrement, \
  Model_Number varchar(30) not null collate nocase, \
  Description varchar(60) collate nocase, \
  Tool_Type varchar(30) not null collate nocase, \
  Rated_Torque float not null, \
  Rated_Torque_Units varchar(10) not null, \
  Calibrate_Across_Range char(1) not null check (Calibrate_Across_Range in ('Y','N')), \
  Repeat_Count integer not null, \
  Upper_Percentage float not null, \
  Lower_Percentage float not null, \
  Target_Percentage1 smallint, \
  Target_Percentage2 smallint, \
  Target_Percentage3 smallint, \
  Target_Percentage4 smallint, \
  Target_Percentage5 smallint, \
  Target_Percentage1F float, \
  Target_Percentage2F float, \
  Target_Percentage3F float, \
  Target_Percentage4F float, \
  Target_Percentage5F float, \
  Target_Percentage6F float, \
  Target_Percentage7F float, \
  Target_Percentage8F float, \
  Target_Percentage9F float, \
  Target_Percentage10F float, \
  Allow_Dial_Measurement_Mode char(1) not null check (Allow_Dial_Measurement_Mode in ('Y','N')), \
  Allow_Clutch_Measurement_Mode char(1) not null check (Allow_Clutch_Measurement_Mode in ('Y','N')), \
  Allow_Screwdriver_Measurement_Mode char(1) not null check (Allow_Screwdriver_Measurement_Mode in ('Y','N')), \
  Allow_Click_Measurement_Mode char(1) not null check (Allow_Click_Measurement_Mode in ('Y','N')), \
  Allow_Stall_Measurement_Mode char(1) not null check (Allow_Stall_Measurement_Mode in ('Y','N')), \
  Allow_Pulse_Measurement_Mode char(1) not null check (Allow_Pulse_Measurement_Mode in ('Y','N')), \
  Allow_Graph_Measurement_Mode char(1) not null check (Allow_Graph_Measurement_Mode in ('Y','N')), \
  Add_Setting_During_Calibrate char(1) not null default 'N' check (Add_Setting_During_Calibrate in ('Y','N')), \
  Setting_Units varchar(20), \
  Default_Setting_Value1 varchar(20), \
  Default_Setting_Value2 varchar(20), \
  Default_Setting_Value3 varchar(20), \
  Default_Setting_Value4 varchar(20), \
  Default_Setting_Value5 varchar(20), \
  Default_Setting_Value6 varchar(20), \
  Default_Setting_Value7 varchar(20), \
  Default_Setting_Value8 varchar(20), \
  Default_Setting_Value9 varchar(20), \
  Default_Setting_Value10 varchar(20), \
  Update_Date datetime)
alter table Tool_Templates add Target_Percentage1F float
alter table Tool_Templates add Target_Percentage2F float
alter table Tool_Templates add Target_Percentage3F float
alter table Tool_Templates add Target_Percentage4F float
alter table Tool_Templates add Target_Percentage5F float
alter table Tool_Templates add Target_Percentage6F float
alter table Tool_Templates add Target_Percentage7F float
alter table Tool_Templates add Target_Percentage8F float
alter table Tool_Templates add Target_Percentage9F float
alter table Tool_Templates add Target_Percentage10F float
alter table Tool_Templates add Default_Setting_Value1 varchar(20)
alter table Tool_Templates add Default_Setting_Value2 varchar(20)
alter table Tool_Templates add Default_Setting_Value3 varchar(20)
alter table Tool_Templates add Default_Setting_Value4 varchar(20)
alter table Tool_Templates add Default_Setting_Value5 varchar(20)
alter table Tool_Templates add Default_Setting_Value6 varchar(20)
alter table Tool_Templates add Default_Setting_Value7 varchar(20)
alter table Tool_Templates add Default_Setting_Value8 varchar(20)
alter table Tool_Templates add Default_Setting_Value9 varchar(20)
alter table Tool_Templates add Default_Setting_Value10 varchar(20)
alter table Tool_Templates add Add_Setting_During_Calibrate varchar(1) not null default 'N' check (Add_Setting_During_Calibrate in ('Y','N'))
update Tool_Templates set Target_Percentage1F = Target_Percentage1, Target_Percentage2F = Target_Percentage2, Target_Percentage3F = Target_Percentage3, Target_Percentage4F = Target_Percentage4, Target_Percentage5F = Target_Percentage5 where Target_Percentage1F is null
create unique index Tool_Templates_Model_Index on Tool_Templates (Model_Number)

create table Tools ( \
  Id integer not null primary key autoincrement, \
  Serial_Number varchar(60) not null collate nocase, \
  Tool_Template_Id integer not null, \
  Model_Number varchar(20) collate nocase, \
  Last_Data_Id smallint, \
  Department_Id integer not null, \
  Software_Version integer, \
  Torque_CRS float, \
  Setting_Value1 varchar(20), \
  Setting_Value2 varchar(20), \
  Setting_Value3 varchar(20), \
  Setting_Value4 varchar(20), \
  Setting_Value5 varchar(20), \
  Setting_Value6 varchar(20), \
  Setting_Value7 varchar(20), \
  Setting_Value8 varchar(20), \
  Setting_Value9 varchar(20), \
  Setting_Value10 varchar(20), \
  Recalibration_Frequency integer not null default -1, \
  Last_Work_Id varchar(100), \
  Scrapped char(1) not null default 'N' check (Scrapped in ('Y','N')))
alter table Tools add Model_Number varchar(20) collate nocase
alter table Tools add Last_Data_Id smallint
alter table Tools add Software_Version integer
alter table Tools add Torque_CRS float
alter table Tools add Last_Work_Id varchar(100)
alter table Tools add Setting_Value1 varchar(20)
alter table Tools add Setting_Value2 varchar(20)
alter table Tools add Setting_Value3 varchar(20)
alter table Tools add Setting_Value4 varchar(20)
alter table Tools add Setting_Value5 varchar(20)
alter table Tools add Setting_Value6 varchar(20)
alter table Tools add Setting_Value7 varchar(20)
alter table Tools add Setting_Value8 varchar(20)
alter table Tools add Setting_Value9 varchar(20)
alter table Tools add Setting_Value10 varchar(20)
alter table Tools add Recalibration_Frequency integer not null default -1
alter table Tools add Scrapped varchar(1) not null default 'N' check (Scrapped in ('Y','N'))
create unique index Tools_Index on Tools (Serial_Number)

create table Transducers ( \
  Id integer not null primary key autoincrement, \
  Serial_Number varchar(10) not null collate nocase, \
  Model_Number varchar(10) collate nocase, \
  Capacity float not null, \
  Capacity_Units varchar(10) not null collate nocase, \
  Positive float not null, \
  Negative float not null, \
  Supports_Angle_Measurement char(1) not null check (Supports_Angle_Measurement in ('Y','N')), \
  Pulses_Per_Revolution integer not null, \
  Certificate_Number varchar(20))
create unique index Transducers_Serial_Number_Index on Transducers (Serial_Number)

create table Tests ( \
  Id integer not null primary key autoincrement, \
  Test_Time datetime not null, \
  Tool_Serial_Number varchar(60) not null collate nocase, \
  Workpiece_Comment varchar(100) collate nocase, \
  Target_Name varchar(30), \
  Test_Units varchar(10) not null, \
  Transducer_Serial_Number varchar(10) not null collate nocase, \
  Transducer_Model_Number varchar(10) collate nocase, \
  ZRig_Serial_Number varchar(20) collate nocase, \
  Mode varchar(11) not null collate nocase, \
  Is_ISO_Test char(1) not null check (Is_ISO_Test in ('Y','N')), \
  Angle float not null, \
  Torque float not null, \
  Is_Clockwise char(1) not null check (Is_Clockwise in ('Y','N')), \
  Speed float not null, \
  ISO_Test_Percentage smallint not null, \
  ISO_Test_PercentageF float, \
  Lower_Percentage_Tolerance float not null, \
  Upper_Percentage_Tolerance float not null, \
  Target float not null, \
  Number_Of_Graph_Points integer, \
  Graph_Data blob, \
  Test_Mode char(1), \
  Calibration_Id integer, \
  Work_Test_Id smallint, \
  Certificate_Number integer, \
  ZRig_Id integer, \
  Target_Angle_Direction smallint, \
  Target_Angle_Target float, \
  Target_Angle_Upper float, \
  Target_Angle_Lower float, \
  Pulse_Count integer, \
  Is_Deleted char(1) collate nocase, \
  Torque_Rate float, \
  ExtraResultNo smallint, \
  HideSetMinMax smallint, \
  Setting_Value varchar(20))
alter table Tests add Test_Mode char(1)
alter table Tests add Work_Test_Id smallint
alter table Tests add ZRig_Id integer
alter table Tests add Target_Angle_Direction smallint
alter table Tests add Target_Angle_Target float
alter table Tests add Target_Angle_Upper float
alter table Tests add Target_Angle_Lower float
alter table Tests add ISO_Test_PercentageF float
alter table Tests add Pulse_Count integer
alter table Tests add Torque_Rate float
alter table Tests add Is_Deleted char(1) collate nocase
alter table Tests add ExtraResultNo smallint
alter table Tests add HideSetMinMax smallint
alter table Tests add Setting_Value varchar(20)
create index Tests_Tool_Index on Tests (Tool_Serial_Number)
create index Tests_Tool_ZRig_Id_Index on Tests (ZRig_Id, ZRig_Serial_Number)
create index Tests_Tool_Id_Index on Tests (ZRig_Id, Tool_Serial_Number)
create index Tests_Calibration_Id_Index on Tests (Calibration_Id)
# What the department and tool tree and the recalibration list read of Tests at every start,
# each answered from a small index alone: the work ids, the calibrations' days and the graph
# days of each tool, and the tools with calibration tests not yet on a certificate. Each index
# holds only the rows its statement asks for (its condition is the statement's own).
# They replace the earlier index on tool, mode and ISO flag.
drop index if exists Tests_Tool_Mode_Index
create index Tests_Work_Id_Index on Tests (Tool_Serial_Number, Workpiece_Comment) \
  where Is_ISO_Test='N' and Is_Deleted is null and Mode<>'GRAPH'
create index Tests_Calibration_Day_Index on Tests (Tool_Serial_Number, Calibration_Id, Test_Time) \
  where Is_ISO_Test='Y' and Is_Deleted is null and Mode<>'GRAPH'
create index Tests_Graph_Day_Index on Tests (Tool_Serial_Number, Test_Time) \
  where Mode='GRAPH' and Is_Deleted is null
create index Tests_Uncertified_Index on Tests (Tool_Serial_Number) \
  where Calibration_Id>0 and Certificate_Number is null

create table Inspectors ( \
  Id integer not null primary key autoincrement, \
  Inspector varchar(30) not null collate nocase)
create unique index Inspectors_Index on Inspectors (Inspector)

create table Test_Devices ( \
  Id integer not null primary key autoincrement, \
  Serial_Number varchar(20) not null collate nocase, \
  Model varchar(30) not null collate nocase, \
  Last_Test_Id integer, \
  Received_Templates datetime, \
  Received_Targets datetime, \
  Received_Transducers datetime, \
  Received_Tools datetime, \
  Data_Delimitor char(1))
alter table Test_Devices add Last_Test_Id integer
alter table Test_Devices add Received_Templates datetime
alter table Test_Devices add Received_Targets datetime
alter table Test_Devices add Received_Transducers datetime
alter table Test_Devices add Received_Tools datetime
alter table Test_Devices add Data_Delimitor char(1)
drop index Test_Devices_Index
create unique index Test_Devices_Index2 on Test_Devices (Serial_Number, Model)

create table Certificate_Tests2 ( \
  Id integer not null primary key autoincrement, \
  Certificate_Number integer not null, \
  Test_Time datetime not null, \
  Tool_Serial_Number varchar(60) not null collate nocase, \
  Tool_Model_Number varchar(30) not null collate nocase, \
  Tool_Type varchar(30) not null collate nocase, \
  Torque float not null, \
  Test_Units varchar(10) not null collate nocase, \
  Inspector varchar(30) not null collate nocase, \
  Lower_Percentage_Tolerance float not null, \
  Upper_Percentage_Tolerance float not null, \
  Test_Percentage1 smallint not null, \
  Test_Percentage2 smallint, \
  Test_Percentage3 smallint, \
  Test_Percentage4 smallint, \
  Test_Percentage5 smallint, \
  Test_Percentage1F float, \
  Test_Percentage2F float, \
  Test_Percentage3F float, \
  Test_Percentage4F float, \
  Test_Percentage5F float, \
  Test_Percentage6F float, \
  Test_Percentage7F float, \
  Test_Percentage8F float, \
  Test_Percentage9F float, \
  Test_Percentage10F float, \
  Readings_Per_PC smallint not null, \
  Reading_1 float not null, \
  Reading_2 float not null, \
  Reading_3 float not null, \
  Reading_4 float not null, \
  Reading_5 float not null, \
  Reading_6 float not null, \
  Reading_7 float not null, \
  Reading_8 float not null, \
  Reading_9 float not null, \
  Reading_10 float not null, \
  Reading_11 float not null, \
  Reading_12 float not null, \
  Reading_13 float not null, \
  Reading_14 float not null, \
  Reading_15 float not null, \
  Reading_16 float not null, \
  Reading_17 float not null, \
  Reading_18 float not null, \
  Reading_19 float not null, \
  Reading_20 float not null, \
  Reading_21 float not null, \
  Reading_22 float not null, \
  Reading_23 float not null, \
  Reading_24 float not null, \
  Reading_25 float not null, \
  Reading_26 float not null, \
  Reading_27 float not null, \
  Reading_28 float not null, \
  Reading_29 float not null, \
  Reading_30 float not null, \
  Reading_31 float not null, \
  Reading_32 float not null, \
  Reading_33 float not null, \
  Reading_34 float not null, \
  Reading_35 float not null, \
  Reading_36 float not null, \
  Reading_37 float not null, \
  Reading_38 float not null, \
  Reading_39 float not null, \
  Reading_40 float not null, \
  Reading_41 float not null, \
  Reading_42 float not null, \
  Reading_43 float not null, \
  Reading_44 float not null, \
  Reading_45 float not null, \
  Reading_46 float not null, \
  Reading_47 float not null, \
  Reading_48 float not null, \
  Reading_49 float not null, \
  Reading_50 float not null, \
  Setting_Units2 varchar(20) collate nocase, \
  Setting_Value_1 float, \
  Setting_Value_2 float, \
  Setting_Value_3 float, \
  Setting_Value_4 float, \
  Setting_Value_5 float, \
  Setting_Value_S1 varchar(30), \
  Setting_Value_S2 varchar(30), \
  Setting_Value_S3 varchar(30), \
  Setting_Value_S4 varchar(30), \
  Setting_Value_S5 varchar(30), \
  Setting_Value_S6 varchar(30), \
  Setting_Value_S7 varchar(30), \
  Setting_Value_S8 varchar(30), \
  Setting_Value_S9 varchar(30), \
  Setting_Value_S10 varchar(30), \
  Quality_Manager varchar(40) collate nocase, \
  Tester_Serial_Number varchar(20) collate nocase, \
  Tester_Model varchar(30) collate nocase, \
  Tester_Certificate_Number varchar(20) collate nocase, \
  Transducer_Serial_Number varchar(10) collate nocase, \
  Transducer_Model_Number varchar(10) collate nocase, \
  Transducer_Certificate_Number varchar(20) collate nocase, \
  Temperature float, \
  Uncertainty float, \
  Direction char(1), \
  Calibration_Text varchar(40) collate nocase, \
  Print_Time datetime, \
  ExtraResultNo smallint, \
  HideSetMinMax smallint)
alter table Certificate_Tests2 add Test_Percentage1F float
alter table Certificate_Tests2 add Test_Percentage2F float
alter table Certificate_Tests2 add Test_Percentage3F float
alter table Certificate_Tests2 add Test_Percentage4F float
alter table Certificate_Tests2 add Test_Percentage5F float
alter table Certificate_Tests2 add Test_Percentage6F float
alter table Certificate_Tests2 add Test_Percentage7F float
alter table Certificate_Tests2 add Test_Percentage8F float
alter table Certificate_Tests2 add Test_Percentage9F float
alter table Certificate_Tests2 add Test_Percentage10F float
alter table Certificate_Tests2 add Reading_31 float
alter table Certificate_Tests2 add Reading_32 float
alter table Certificate_Tests2 add Reading_33 float
alter table Certificate_Tests2 add Reading_34 float
alter table Certificate_Tests2 add Reading_35 float
alter table Certificate_Tests2 add Reading_36 float
alter table Certificate_Tests2 add Reading_37 float
alter table Certificate_Tests2 add Reading_38 float
alter table Certificate_Tests2 add Reading_39 float
alter table Certificate_Tests2 add Reading_40 float
alter table Certificate_Tests2 add Reading_41 float
alter table Certificate_Tests2 add Reading_42 float
alter table Certificate_Tests2 add Reading_43 float
alter table Certificate_Tests2 add Reading_44 float
alter table Certificate_Tests2 add Reading_45 float
alter table Certificate_Tests2 add Reading_46 float
alter table Certificate_Tests2 add Reading_47 float
alter table Certificate_Tests2 add Reading_48 float
alter table Certificate_Tests2 add Reading_49 float
alter table Certificate_Tests2 add Reading_50 float
alter table Certificate_Tests2 add Setting_Value_S1 varchar(30)
alter table Certificate_Tests2 add Setting_Value_S2 varchar(30)
alter table Certificate_Tests2 add Setting_Value_S3 varchar(30)
alter table Certificate_Tests2 add Setting_Value_S4 varchar(30)
alter table Certificate_Tests2 add Setting_Value_S5 varchar(30)
alter table Certificate_Tests2 add Setting_Value_S6 varchar(30)
alter table Certificate_Tests2 add Setting_Value_S7 varchar(30)
alter table Certificate_Tests2 add Setting_Value_S8 varchar(30)
alter table Certificate_Tests2 add Setting_Value_S9 varchar(30)
alter table Certificate_Tests2 add Setting_Value_S10 varchar(30)
alter table Certificate_Tests2 add ExtraResultNo smallint
alter table Certificate_Tests2 add HideSetMinMax smallint
update Certificate_Tests2 set Test_Percentage1F = Test_Percentage1, Test_Percentage2F = Test_Percentage2, Test_Percentage3F = Test_Percentage3, Test_Percentage4F = Test_Percentage4, Test_Percentage5F = Test_Percentage5 where Test_Percentage1F is null
update Certificate_Tests2 set Setting_Value_S1 = cast(Test_Percentage1F as text) || Setting_Units2 where Setting_Value_S1 is null and Setting_Units2 is not null and Test_Percentage1F is not null
update Certificate_Tests2 set Setting_Value_S2 = cast(Test_Percentage2F as text) || Setting_Units2 where Setting_Value_S2 is null and Setting_Units2 is not null and Test_Percentage1F is not null
update Certificate_Tests2 set Setting_Value_S3 = cast(Test_Percentage3F as text) || Setting_Units2 where Setting_Value_S3 is null and Setting_Units2 is not null and Test_Percentage1F is not null
update Certificate_Tests2 set Setting_Value_S4 = cast(Test_Percentage4F as text) || Setting_Units2 where Setting_Value_S4 is null and Setting_Units2 is not null and Test_Percentage1F is not null
update Certificate_Tests2 set Setting_Value_S5 = cast(Test_Percentage5F as text) || Setting_Units2 where Setting_Value_S5 is null and Setting_Units2 is not null and Test_Percentage1F is not null
# A certificate number names one certificate: the database refuses a second row with the same
# number and extra-result number. On stored data that already holds such a pair the index is
# not made (the start goes on; the upgrade logs the pairs) until the pair is gone.
create unique index if not exists Certificate_Tests2_Number_Index on Certificate_Tests2 (Certificate_Number, ExtraResultNo)
# Each tool's certificates by time: the tree's certificates and the latest certificate of the
# recalibration list, read from the index alone.
create index Certificate_Tests2_Tool_Index on Certificate_Tests2 (Tool_Serial_Number, Test_Time, Certificate_Number, ExtraResultNo)

create table Test_Device_Models ( \
  Id integer not null primary key autoincrement, \
  Name varchar(30) collate nocase, \
  Device_Accuracy float, \
  Device_Uncertainty float, \
  Transducer_Uncertainty float)
alter table Test_Device_Models add Device_Accuracy float
alter table Test_Device_Models add Device_Uncertainty float
alter table Test_Device_Models add Transducer_Uncertainty float

# Triggers last, so that dropping and creating them again at every start keeps the
# schema's order of objects the same and a second start leaves the file as it was.
drop trigger Departments_Delete
create trigger Departments_Delete after delete on Departments for each row begin \
  delete from Tools where Department_Id = old.Id; \
end
drop trigger Tools_Update
drop trigger Tools_Delete
create trigger Tools_Delete after delete on Tools for each row begin \
  delete from Tests where Tool_Serial_Number = old.Serial_Number; \
  delete from Certificate_Tests2 where Tool_Serial_Number = old.Serial_Number; \
end
drop trigger Certificate_Tests_Delete
create trigger Certificate_Tests_Delete after delete on Certificate_Tests2 for each row begin \
  update Tests set Certificate_Number = null where Certificate_Number = old.Certificate_Number; \
end
