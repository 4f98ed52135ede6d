/*
 * Keeps serial interfaces on the present COM ports and passes tool calls to the one that holds the
 * tool. Start fills the settings and starts the thread; Run then calls Scan, which compares the
 * present ports with Ports, decides under Lock what has to change, and starts and stops interfaces
 * after releasing it. Public calls take the same Lock and either go through Forward, which picks
 * the interface by serial number, or loop over Ports themselves. Interfaces that do not stop in
 * time move to Lingering, and ExitInstance empties both lists.
 */
#include "instruments/serialtool_manager.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>

#include "foundation/clock.h"
#include "foundation/com_ports.h"
#include "foundation/edition.h"
#include "foundation/log.h"
#include "foundation/wformat.h"
#include "instruments/serialtool_interface.h"

namespace {

// The sleep between passes of Run, and so about the delay before an idle thread sees a stop
// request; some 3000 / 50 = 60 passes lie between two scans.
constexpr unsigned PAUSE_SLICE_MS = 50;

// Cut to 32 bits, the tick wraps after about 49.7 days. Differences stay right because they are
// unsigned: a start at 4294967000 and a now of 100 give 396 ms.
uint32_t Tick() { return uint32_t(CLOCK::TickMs()); }

}  // namespace

// The build's own edition, whatever edition a test sets at run time.
QString GetEditionLibraryName() {
  return EDITION::BrandName(EDITION::BuiltBrand) + EDITION::ProductName(EDITION::BuiltProduct).toUpper();
}

SERIALTOOL_MANAGER::SERIALTOOL_MANAGER() {
  Factory = [](const SERIALTOOL_SETTINGS &settings) {
    return std::make_unique<SERIALTOOL_INTERFACE>(settings);
  };
}

SERIALTOOL_MANAGER::~SERIALTOOL_MANAGER() {
  // The thread uses the members below: it is waited for, however long its interfaces take.
  while (!Stop(STOP_TIMEOUT_MS, false)) {
  }
  std::vector<ENTRY> ports;
  {
    // Swapped out so that the interfaces are destroyed with the lock free, since their destructors
    // may wait. After a normal run ExitInstance has already emptied Ports.
    std::lock_guard<std::mutex> guard(Lock);
    ports.swap(Ports);
  }
  // Each interface's own destructor stops it and waits for a late one to end.
  ports.clear();
  Lingering.clear();
}

bool SERIALTOOL_MANAGER::Start(SERIALTOOL_APP_PROVIDER *app, bool registerTools, bool commsLogging,
                               const QString &oneToolFormat, const QString &manyToolsFormat,
                               const QString &unassignedDepartment, const QString &workIdLabel,
                               SERIALTOOL_NOTIFIER *mainWindow) {
  // A second start while running leaves the settings as they are, because the thread reads them
  // without a lock.
  if (IsRunning()) return true;
  Settings.App = app;
  Settings.RegisterTools = registerTools;
  Settings.CommsLogging = commsLogging;
  Settings.OneToolFormat = oneToolFormat;
  Settings.ManyToolsFormat = manyToolsFormat;
  Settings.UnassignedDepartment = unassignedDepartment;
  Settings.WorkIdLabel = workIdLabel;
  Relay.SetTarget(mainWindow);
  Settings.MainWindow = mainWindow != nullptr ? &Relay : nullptr;
  Settings.Identity = &Download;
  // Makes the first pass scan at once, also when the manager is started again.
  Scanned = false;
  return THREAD_FOR_MFC::Start();
}

bool SERIALTOOL_MANAGER::Run() {
  const uint64_t now = CLOCK::TickMs();
  // The interval runs from the start of one scan to the start of the next, since the tick is taken
  // before Scan: a scan that took 4 seconds is followed by another after one 50 ms pause.
  if (!Scanned || now - LastScanTick >= SCAN_INTERVAL_MS) {
    Scanned = true;
    LastScanTick = now;
    Scan();
  }
  if (!IsStopRequested()) QThread::msleep(PAUSE_SLICE_MS);
  return true;
}

void SERIALTOOL_MANAGER::ExitInstance() {
  std::vector<ENTRY> ports;
  {
    // From here on public calls find no port and give their negative answer, while the stops below
    // go on without the lock.
    std::lock_guard<std::mutex> guard(Lock);
    ports.swap(Ports);
  }
  for (ENTRY &entry : ports) StopOrKeep(entry);
  ports.clear();
  // Interfaces that stopped late are waited for here, never left running.
  Lingering.clear();
}

// The present ports: those the lister shows, and COM-table entries the lister has never shown
// whose device exists (a pseudo-terminal, which no lister shows). A device the lister has shown is
// judged by the lister alone, so its number never follows a reused terminal; the machine's own
// ttyS nodes are the lister's to judge too.
void SERIALTOOL_MANAGER::ListPresentPorts(QList<unsigned> &numbers, QStringList &names) {
  ListComPortsBySetupClass(numbers, names);
  // Paths are added here and not removed, so a device the lister showed once stays out of the
  // COM-table pass below even after it is unplugged.
  for (const unsigned number : numbers) ListedPaths.insert(ComPortDevicePath(WFormat("COM%u", number)));
  QList<unsigned> known;
  ListComPortsByComDb(known);
  for (const unsigned number : known) {
    if (numbers.contains(number)) continue;
    const QString path = ComPortDevicePath(WFormat("COM%u", number));
    if (path.isEmpty() || ListedPaths.count(path) || path.startsWith(u"/dev/ttyS") ||
        !QFileInfo::exists(path))
      continue;
    numbers.append(number);
    names.append(path);
  }
}

void SERIALTOOL_MANAGER::Scan() {
  QList<unsigned> numbers;
  QStringList names;
  ListPresentPorts(numbers, names);
  std::vector<ENTRY> failed, gone, ending, restarting;
  std::vector<std::pair<unsigned, QString>> fresh;
  const uint32_t now = Tick();
  {
    std::lock_guard<std::mutex> guard(Lock);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
      auto it =
          std::find_if(Ports.begin(), Ports.end(), [&](const ENTRY &e) { return e->Port == numbers[i]; });
      if (it == Ports.end()) {
        fresh.emplace_back(numbers[i], names.value(i));
      } else if ((*it)->Interface->GetState() == SERIALTOOL_PROTOCOL::FAILED) {
        // Taken out and listed as fresh in the same scan; further down the old interface is
        // stopped before the new one tries to open the port.
        failed.push_back(*it);
        fresh.emplace_back(numbers[i], names.value(i));
        Ports.erase(it);
      }
    }
    for (auto it = Ports.begin(); it != Ports.end();) {
      if (numbers.contains((*it)->Port)) {
        ++it;
        continue;
      }
      Log(WFormat("Shutting down interface for COM%d as port gone", (*it)->Port));
      gone.push_back(*it);
      it = Ports.erase(it);
    }
    for (const ENTRY &e : Ports) {
      if (e->Interface->HasReplied()) continue;
      // An interface started at tick 10000 without a reply is ended by the first scan at or after
      // 40000; if that is at 40000, it is tried again from 100000, once its thread has ended.
      // Meanwhile the entry stays in Ports, otherwise the next scan would take the port as new and
      // start it at once.
      if (e->EndTick == 0 && now - e->StartTick >= NO_REPLY_END_MS) {
        Log(WFormat("Ending interface for COM%d as no reply", e->Port));
        // 0 means not ended, so an end that falls on tick 0 is stored as 1.
        e->EndTick = now == 0 ? 1 : now;
        ending.push_back(e);
      } else if (e->EndTick != 0 && !e->Interface->IsRunning() && now - e->EndTick >= RETRY_AFTER_MS) {
        Log(WFormat("Re-starting interface for COM%d to try again", e->Port));
        // With the old StartTick the next scan would find the 30 seconds used up and end the
        // interface again.
        e->StartTick = now;
        e->EndTick = 0;
        restarting.push_back(e);
      }
    }
  }
  // Starting and stopping happen with the lock released, so public calls never wait for them.
  for (ENTRY &e : gone) StopOrKeep(std::move(e));
  for (ENTRY &e : failed) {
    // One that does not stop keeps its port; the new interface then fails and is tried again.
    StopOrKeep(std::move(e));
  }
  // A late stop needs no handling here: the entry stays in Ports and the restart waits for
  // IsRunning to turn false.
  for (ENTRY &e : ending) e->Interface->Stop(STOP_TIMEOUT_MS, false);
  for (ENTRY &e : restarting) e->Interface->Start(e->Port);
  for (const auto &[port, name] : fresh) StartNew(port, name);
  // Raised last, so a change in ScanCount means the starts and stops of that scan have been
  // carried out.
  ++Scans;
}

// A port enters Ports only after it opened, so one that failed is unknown to the next scan, which
// tries it as new.
void SERIALTOOL_MANAGER::StartNew(unsigned port, const QString &name) {
  Log(WFormat("Starting serial interface for COM%ld - %s", int32_t(port), name));
  auto entry = std::make_shared<INTERFACE_DATA>();
  entry->Interface = Factory(Settings);
  entry->Port = port;
  // Start's answer, not the running flag: the thread of a port that failed to open is still
  // winding down for a moment after Start has answered.
  if (!entry->Interface->Start(port)) {
    StopOrKeep(std::move(entry));
    Log(u"Interface deleted"_qs);
    return;
  }
  // Taken after Start, so the time spent opening the port does not count towards the 30 seconds
  // allowed for a first reply.
  entry->StartTick = Tick();
  std::lock_guard<std::mutex> guard(Lock);
  Ports.push_back(std::move(entry));
}

// Holds its own reference to the entry. After a stop in time it is dropped on return, which
// destroys the interface if it was the last one; after a timeout Lingering keeps it, because
// destroying it now would hold up the scan until its thread ends.
bool SERIALTOOL_MANAGER::StopOrKeep(ENTRY entry) {
  if (entry->Interface->Stop(STOP_TIMEOUT_MS, false)) return true;
  Lingering.push_back(std::move(entry));
  return false;
}

void SERIALTOOL_MANAGER::Log(const QString &text) {
  if (Settings.App != nullptr)
    if (LOG *log = Settings.App->MainLog()) log->Write(text);
}

// Runs f with Lock held, so f must not call a public method that takes Lock: std::mutex is not
// recursive. If two ports report the same serial number, the one earlier in Ports is used.
template <typename T, typename F>
T SERIALTOOL_MANAGER::Forward(const QString &serial, T none, F &&f) {
  std::lock_guard<std::mutex> guard(Lock);
  for (const ENTRY &e : Ports)
    if (e->Interface->HasTool(serial)) return f(*e->Interface);
  return none;
}

int SERIALTOOL_MANAGER::GetToolCount() {
  UNIQUE_STRING_ARRAY2 all;
  std::lock_guard<std::mutex> guard(Lock);
  for (const ENTRY &e : Ports) {
    STRING_ARRAY serials;
    e->Interface->GetSerials(serials);
    for (qsizetype i = 0; i < serials.GetSize(); ++i) all.AddNoCase(serials[i]);
  }
  return int(all.GetSize());
}

void SERIALTOOL_MANAGER::GetTools(STRING_ARRAY &serialNumbers, STRING_ARRAY &modelNumbers) {
  serialNumbers.RemoveAll();
  modelNumbers.RemoveAll();
  std::lock_guard<std::mutex> guard(Lock);
  for (const ENTRY &e : Ports) {
    STRING_ARRAY serials, models;
    e->Interface->GetSerials(serials);
    e->Interface->GetModels(models);
    for (qsizetype i = 0; i < serials.GetSize(); ++i) {
      // A serial number already taken from an earlier port is skipped together with its model,
      // which keeps the two output arrays in step.
      if (serialNumbers.List().contains(serials[i])) continue;
      serialNumbers.Add(serials[i]);
      modelNumbers.Add(models.GetAt(i));
    }
  }
}

bool SERIALTOOL_MANAGER::GetToolDetails(const QString &serial, uint8_t &node, QString &modelNumber,
                                        QString &versionText, uint16_t &ratedCapacity, float &maximumTorque,
                                        uint8_t &optionFlags, uint8_t &units, uint16_t &capacity) {
  // Cleared first, so that a false answer leaves zeros and empty strings and not the caller's old
  // values.
  node = 0;
  modelNumber.clear();
  versionText.clear();
  ratedCapacity = capacity = 0;
  maximumTorque = 0;
  optionFlags = units = 0;
  return Forward(serial, false, [&](SERIALTOOL_INTERFACE &i) {
    node = i.GetNode(serial);
    modelNumber = i.GetModel(serial);
    versionText = i.GetVersionText(serial);
    ratedCapacity = i.GetRatedCapacity(serial);
    maximumTorque = i.GetMaximumTorque(serial);
    optionFlags = i.GetOptionFlags(serial);
    units = i.GetUnits(serial);
    capacity = i.GetCapacity(serial);
    return true;
  });
}

// GetToolCount and GetTools each take Lock, so it must not be held here. Zero tools use the
// many-tools format and get no list; tools T1 and T2 add " (T1, T2)" after the count text.
QString SERIALTOOL_MANAGER::GetStatusText() {
  const int n = GetToolCount();
  QString text = WFormat(n == 1 ? Settings.OneToolFormat : Settings.ManyToolsFormat, n);
  if (n > 0) {
    STRING_ARRAY serials, models;
    GetTools(serials, models);
    QStringList list;
    for (qsizetype i = 0; i < serials.GetSize(); ++i) list << serials[i];
    text += u" ("_qs + list.join(u", "_qs) + u')';
  }
  return text;
}

bool SERIALTOOL_MANAGER::ToolHasAngle(const QString &serial) {
  return Forward(serial, false, [&](SERIALTOOL_INTERFACE &i) { return i.HasAngle(serial); });
}

bool SERIALTOOL_MANAGER::ToolHasWireless(const QString &serial) {
  return Forward(serial, false, [&](SERIALTOOL_INTERFACE &i) { return i.HasWireless(serial); });
}

// The flag belongs to the port: while one tool is being tested, the answer is true for the other
// tools on that port too.
bool SERIALTOOL_MANAGER::IsSelfTestRunning(const QString &serial) {
  return Forward(serial, false, [](SERIALTOOL_INTERFACE &i) { return i.IsSelfTestRunning(); });
}

void SERIALTOOL_MANAGER::SynchronizeAllTools() {
  std::lock_guard<std::mutex> guard(Lock);
  for (const ENTRY &e : Ports) SERIALTOOL_DOWNLOAD::SynchronizeTools(*e->Interface, QString());
}

bool SERIALTOOL_MANAGER::IsDownloading() {
  std::lock_guard<std::mutex> guard(Lock);
  return std::any_of(Ports.begin(), Ports.end(),
                     [](const ENTRY &e) { return e->Interface->IsDownloading(); });
}

void SERIALTOOL_MANAGER::ReidentifyAllTools() {
  std::lock_guard<std::mutex> guard(Lock);
  for (const ENTRY &e : Ports) e->Interface->ReidentifyTools();
}

// ---- commands ----

#define SERIALTOOL_FORWARD(call) Forward(serial, false, [&](SERIALTOOL_INTERFACE &i) { return i.call; })

// The macro captures the arguments by reference, which works because Forward runs the lambda
// before it returns; it also needs the parameter to be named serial. False means that no port has
// the tool or that its interface refused the command.
bool SERIALTOOL_MANAGER::SendTarget(const QString &serial, const SERIALTOOL_TARGET &target, QObject *window) {
  return SERIALTOOL_FORWARD(SendTarget(serial, target, window));
}
bool SERIALTOOL_MANAGER::RequestToolOptions(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(RequestToolOptions(serial, window));
}
bool SERIALTOOL_MANAGER::SetToolOptions(const QString &serial, const SERIALTOOL_TOOL_OPTIONS &options,
                                        QObject *window) {
  return SERIALTOOL_FORWARD(SetToolOptions(serial, options, window));
}
bool SERIALTOOL_MANAGER::SetConfiguration(uint8_t node, const QString &serial, const QString &modelNumber,
                                          const QString &versionText, uint16_t ratedCapacity, bool radio915,
                                          uint8_t units, uint16_t capacity, QObject *window) {
  // The tool is addressed by node: its serial number may be what is being changed.
  std::lock_guard<std::mutex> guard(Lock);
  // The first port with a tool on it, with or without a serial number, gets the configuration, and
  // its answer is returned as it is.
  for (const ENTRY &e : Ports)
    if (e->Interface->GetToolCount() > 0)
      return e->Interface->SetConfiguration(node, serial, modelNumber, versionText, ratedCapacity, radio915,
                                            units, capacity, window);
  return false;
}
bool SERIALTOOL_MANAGER::RequestSelfTest(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(RequestSelfTest(serial, window));
}
bool SERIALTOOL_MANAGER::SetCalibrateMode(const QString &serial, double valueNm, QObject *window) {
  return SERIALTOOL_FORWARD(SetCalibrateMode(serial, valueNm, window));
}
bool SERIALTOOL_MANAGER::SetCalibrateModeCwOnly(const QString &serial, double valueNm, QObject *window) {
  return SERIALTOOL_FORWARD(SetCalibrateModeCwOnly(serial, valueNm, window));
}
bool SERIALTOOL_MANAGER::SetDigitalPotMode(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(SetDigitalPotMode(serial, window));
}
bool SERIALTOOL_MANAGER::FactoryReset(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(FactoryReset(serial, window));
}
bool SERIALTOOL_MANAGER::SetAdcRange(const QString &serial, uint16_t value, QObject *window) {
  return SERIALTOOL_FORWARD(SetAdcRange(serial, value, window));
}
bool SERIALTOOL_MANAGER::SetDeadband(const QString &serial, uint16_t value, QObject *window) {
  return SERIALTOOL_FORWARD(SetDeadband(serial, value, window));
}
bool SERIALTOOL_MANAGER::SetTrackMode(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(SetTrackMode(serial, window));
}
bool SERIALTOOL_MANAGER::DoAngleDriftCorrection(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(DoAngleDriftCorrection(serial, window));
}
bool SERIALTOOL_MANAGER::DoAngleScaleCalibration(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(DoAngleScaleCalibration(serial, window));
}
bool SERIALTOOL_MANAGER::SendDZ(const QString &serial, uint16_t value, QObject *window) {
  return SERIALTOOL_FORWARD(SendDZ(serial, value, window));
}
bool SERIALTOOL_MANAGER::SendDK(const QString &serial, uint8_t value, QObject *window) {
  // Only 0 to 4 go on; a higher value is refused before a port is looked up.
  if (value >= 5) return false;
  return SERIALTOOL_FORWARD(SendDK(serial, value, window));
}
bool SERIALTOOL_MANAGER::SendE1Off(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(SendE1Off(serial, window));
}
bool SERIALTOOL_MANAGER::SendE1On(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(SendE1On(serial, window));
}
bool SERIALTOOL_MANAGER::SendB(const QString &serial, uint8_t value, QObject *window) {
  return SERIALTOOL_FORWARD(SendB(serial, value, window));
}
bool SERIALTOOL_MANAGER::RequestTorqueAngle(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(RequestTorqueAngle(serial, window));
}
bool SERIALTOOL_MANAGER::StartStreaming(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(StartStreaming(serial, window));
}
bool SERIALTOOL_MANAGER::StopStreaming(const QString &serial, QObject *window) {
  return SERIALTOOL_FORWARD(StopStreaming(serial, window));
}

#undef SERIALTOOL_FORWARD
