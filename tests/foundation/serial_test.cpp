#include "foundation/serial.h"

#include "foundation/com_ports.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A line that records what SERIAL asks of it, in order.
class FAKE_LINE : public SERIAL_LINE {
 public:
  std::vector<std::string> *Events;
  bool DriverRs485 = false;
  bool FailWrites = false;
  QByteArray Written;
  explicit FAKE_LINE(std::vector<std::string> *events) : Events(events) {}
  int Open(const QString &path) override {
    Events->push_back("open " + path.toStdString());
    Opened = true;
    return 0;
  }
  void Close() override { Opened = false; }
  bool IsOpen() const override { return Opened; }
  int Configure(const SERIAL_LINE_SETUP &, bool &rs485ByDriver) override {
    Events->push_back("configure");
    rs485ByDriver = DriverRs485;
    return 0;
  }
  bool SetModemLine(MODEM_LINE line, bool high) override {
    Events->push_back(std::string(line == LINE_RTS ? "rts" : "dtr") + (high ? "+" : "-"));
    return true;
  }
  int64_t Write(const char *data, int64_t count) override {
    if (FailWrites) {
      Events->push_back("write failed");
      return -1;
    }
    Events->push_back("write " + std::to_string(count));
    Written.append(data, count);
    return count;
  }
  bool Drain() override {
    Events->push_back("drained");
    return true;
  }
  int64_t Read(char *, int64_t, int) override { return 0; }

 private:
  bool Opened = false;
};

using EVENTS = std::vector<std::string>;

// A socat pseudo-terminal pair: the program opens A as its port, the test plays the instrument on B.
class PTY_PAIR {
 public:
  QString A, B;
  PTY_PAIR() {
    const QString dir = TEST_ENV::MakeTempDir(QStringLiteral("pty"));
    A = dir + QStringLiteral("/a");
    B = dir + QStringLiteral("/b");
    Socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + A,
                                          QStringLiteral("pty,raw,echo=0,link=") + B});
    QDeadlineTimer limit(20000);
    while (!(QFileInfo::exists(A) && QFileInfo::exists(B)) && !limit.hasExpired()) QThread::msleep(10);
  }
  ~PTY_PAIR() {
    Socat.kill();
    Socat.waitForFinished(5000);
  }
  bool Ready() const { return QFileInfo::exists(A) && QFileInfo::exists(B); }

 private:
  QProcess Socat;
};

}  // namespace

TEST(Serial, SettingsTextFieldsAndOptions) {
  SERIAL s;
  EXPECT_EQ(s.GetSettings(), QString("COM1:9600,N,8,1,N"));
  ASSERT_TRUE(s.ParseSettings("COM3:19200,e,7,2,h"));
  EXPECT_EQ(s.GetSettings(), QString("COM3:19200,E,7,2,H"));
  ASSERT_TRUE(s.ParseSettings("COM4:4800"));
  EXPECT_EQ(s.GetSettings(), QString("COM4:4800,E,7,2,H"));

  struct STOP_CASE {
    const char *text;
    int stopBits;
    char16_t parity;
  } cases[] = {{"COM5:9600,Z,8,1.5", 1, 'Z'}, {"COM5:9600,n,8,0", 1, 'N'}, {"COM5:9600,o,8,2", 2, 'O'}};
  for (const STOP_CASE &c : cases) {
    ASSERT_TRUE(s.ParseSettings(c.text));
    EXPECT_EQ(s.GetStopBits(), c.stopBits) << c.text;
    EXPECT_EQ(s.GetParity(), c.parity) << c.text;
  }

  SERIAL empty;
  EXPECT_FALSE(empty.Open(QString(), 1024, 1024));
  EXPECT_EQ(empty.GetLastError(), -1);
  EXPECT_FALSE(empty.IsOpen());

  const QString args[] = {"prog", "-P7", "-B115200", "/fx", "-rm", "-S2", "-D7", "-Q9", "plain"};
  EXPECT_FALSE(s.ParseOptions(9, args));  // not open: applied, nothing reopened
  EXPECT_EQ(s.GetSettings(), QString("COM7:115200,M,7,2,X"));
  const QString named[] = {"prog", "-PCOM12"};
  s.ParseOptions(2, named);
  EXPECT_EQ(s.GetPort(), QString("COM12"));

  char byte = 0;
  EXPECT_EQ(s.Write("abc", 3), 0);
  EXPECT_EQ(s.ReadByte(&byte), 0);
  EXPECT_FALSE(s.Close());
}

TEST(Serial, OpensAPseudoTerminalAsAComPort) {
  PTY_PAIR pty;
  ASSERT_TRUE(pty.Ready());
  SetComPortStore({[&] { return std::map<unsigned, QString>{{9, pty.A}}; }, [](unsigned, const QString &) {}});

  SERIAL port;
  ASSERT_TRUE(port.Open("COM9:19200,E,7,2,N", 1024, 1024)) << port.GetLastError();
  const QString stty = QString::fromUtf8(TEST_ENV::RunTool("stty", {"-a", "-F", pty.A}));
  // A pseudo-terminal keeps speed, stop bits and parity checking but forces cs8 -parenb; size and
  // parity letters are checked on the settings themselves (LineSettingsForEachLetter).
  for (const char *flag : {"speed 19200 baud", " cstopb", " inpck", " -crtscts", " -ixon", "min = 0", "time = 0"}) {
    EXPECT_TRUE(stty.contains(QLatin1String(flag))) << flag << "\n" << stty.toStdString();
  }

  // The same device cannot be had twice, under its COM name or its path.
  SERIAL second;
  EXPECT_FALSE(second.Open("COM9:19200,E,7,2,N", 1024, 1024));
  EXPECT_EQ(second.GetLastError(), EBUSY);
  EXPECT_FALSE(second.Open(pty.A + ":9600,N,8,1", 1024, 1024));

  // Nothing has arrived: a read returns at once with nothing.
  char buffer[64];
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
  EXPECT_LT(clock.elapsed(), 150);

  // With a read time-out, an empty read waits about that long.
  port.SetReadTimeout(200);
  clock.restart();
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
  EXPECT_GE(clock.elapsed(), 190);

  // Bytes from the instrument's end come back from Read; ours reach it.
  const int peer = ::open(pty.B.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
  ASSERT_GE(peer, 0);
  ASSERT_EQ(::write(peer, "12.5 Nm\r\n", 9), 9);
  QByteArray got;
  QDeadlineTimer limit(20000);
  while (got.size() < 9 && !limit.hasExpired()) {
    const int n = port.Read(buffer, sizeof buffer);
    got.append(buffer, n);
  }
  EXPECT_EQ(got, QByteArray("12.5 Nm\r\n"));
  EXPECT_EQ(port.Printf("%s%d\r", "T", 42), 4);
  char echo[8] = {};
  QByteArray back;
  while (back.size() < 4 && !limit.hasExpired()) {
    const ssize_t n = ::read(peer, echo, sizeof echo);
    if (n > 0) back.append(echo, int(n));
  }
  EXPECT_EQ(back, QByteArray("T42\r"));
  ::close(peer);

  EXPECT_TRUE(port.Close());
  EXPECT_TRUE(second.Open("COM9:9600,N,8,1", 1024, 1024));  // free again once closed

  SERIAL missing;
  EXPECT_FALSE(missing.Open("COM31:9600,N,8,1", 1024, 1024));
  EXPECT_FALSE(missing.Open("/dev/no-such-port:9600,N,8,1", 1024, 1024));
  EXPECT_EQ(missing.GetLastError(), ENOENT);
  ResetComPortDefaults();
}

// A line whose other end went away is a failed read (the platform's error in the last error),
// not silence; silence stays a plain 0 with no error.
TEST(Serial, ReadReportsALineThatWentAway) {
  char buffer[64];
  for (const int timeoutMs : {0, 5000}) {
    SCOPED_TRACE(timeoutMs);
    auto pty = std::make_unique<PTY_PAIR>();
    ASSERT_TRUE(pty->Ready());
    SERIAL port;
    ASSERT_TRUE(port.Open(pty->A + ":9600,N,8,1", 1024, 1024)) << port.GetLastError();
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(port.GetLastError(), 0);

    // The instrument's last words still arrive after it has gone.
    const int peer = ::open(pty->B.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    ASSERT_EQ(::write(peer, "OK\r", 3), 3);
    ::close(peer);
    QByteArray got;
    QDeadlineTimer limit(20000);
    while (got.size() < 3 && !limit.hasExpired()) got.append(buffer, port.Read(buffer, sizeof buffer));
    EXPECT_EQ(got, QByteArray("OK\r"));
    EXPECT_EQ(port.GetLastError(), 0);

    pty.reset();  // socat ends: the other side of our pseudo-terminal is closed
    port.SetReadTimeout(unsigned(timeoutMs));
    int failures = 0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
      if (port.GetLastError() == EIO) ++failures;
    }
    EXPECT_EQ(failures, 3);
    EXPECT_TRUE(port.IsOpen());  // a failed read does not close the port
  }
}

// A tty that was hung up (as when a USB adapter is pulled) reads as end of file: a failure too.
TEST(Serial, ReadReportsAHungUpTty) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const QString path = QString::fromLocal8Bit(::ttyname(slave));
  ::close(slave);
  SERIAL port;
  ASSERT_TRUE(port.Open(path + ":9600,N,8,1", 1024, 1024)) << port.GetLastError();
  char buffer[16];
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
  EXPECT_EQ(port.GetLastError(), 0);
  // Opening the held tty again and hanging it up both take the administrator's right.
  const int other = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  const bool hungUp = other >= 0 && ::ioctl(other, TIOCVHANGUP) == 0;
  if (other >= 0) ::close(other);
  if (hungUp) {
    EXPECT_EQ(port.Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(port.GetLastError(), EIO);
  }
  ::close(master);
  if (!hungUp) GTEST_SKIP() << "no right to hang up a tty here";
}

TEST(Serial, LineSettingsForEachLetter) {
  struct CASE {
    int32_t baud;
    char16_t parity;
    int dataBits, stopBits;
    char16_t handshake;
    tcflag_t cflagSet, cflagClear, iflagSet, iflagClear;
  } cases[] = {
      {19200, 'E', 7, 2, 'N', PARENB | CS7 | CSTOPB | CLOCAL | CREAD, PARODD | CMSPAR | CRTSCTS, INPCK, IXON | IXOFF},
      {9600, 'O', 8, 1, 'H', PARENB | PARODD | CS8 | CRTSCTS, CMSPAR | CSTOPB, INPCK, IXON},
      {9600, 'M', 8, 1, 'X', PARENB | PARODD | CMSPAR | CS8, CSTOPB | CRTSCTS, INPCK | IXON | IXOFF, 0},
      {9600, 'S', 6, 1, 'R', PARENB | CMSPAR | CS6, PARODD | CRTSCTS, INPCK, IXON},
      {115200, 'N', 5, 3, 'N', CS5, PARENB | CSTOPB, 0, INPCK},
      {38400, 'Z', 8, 1, 'N', CS8, PARENB, 0, INPCK},
  };
  for (const CASE &c : cases) {
    struct termios tio {};
    tio.c_cflag = CS8 | PARENB | CSTOPB | CRTSCTS;
    tio.c_iflag = INPCK | IXON;
    ASSERT_EQ(FillTermios({c.baud, c.parity, c.dataBits, c.stopBits, c.handshake}, tio), 0) << c.baud << " " << c.dataBits;
    const int size = c.dataBits;
    EXPECT_EQ(tio.c_cflag & c.cflagSet, c.cflagSet) << char(c.parity) << size;
    EXPECT_EQ(tio.c_cflag & c.cflagClear, 0u) << char(c.parity) << size;
    EXPECT_EQ(tio.c_cflag & CSIZE, c.cflagSet & CSIZE) << char(c.parity) << size;
    EXPECT_EQ(tio.c_iflag & c.iflagSet, c.iflagSet) << char(c.parity);
    EXPECT_EQ(tio.c_iflag & c.iflagClear, 0u) << char(c.parity);
    EXPECT_EQ(cfgetospeed(&tio), cfgetispeed(&tio));
  }
  struct termios tio {};
  EXPECT_EQ(FillTermios({12345, 'N', 8, 1, 'N'}, tio), EINVAL);
  EXPECT_EQ(FillTermios({9600, 'N', 9, 1, 'N'}, tio), EINVAL);
}

TEST(Serial, Rs485SoftwareToggleFramesEachWrite) {
  EVENTS events;
  auto line = std::make_unique<FAKE_LINE>(&events);
  FAKE_LINE *fake = line.get();
  SERIAL port(std::move(line));
  ASSERT_TRUE(port.Open("/dev/fake:38400,N,8,1,R", 1024, 1024));
  EXPECT_TRUE(port.IsRs485Software());
  // Open leaves the bus to the other side: RTS down, DTR untouched.
  EXPECT_EQ(events, (EVENTS{"open /dev/fake", "configure", "rts-"}));

  events.clear();
  EXPECT_EQ(port.WriteString("ABC"), 3);
  EXPECT_EQ(events, (EVENTS{"rts+", "write 3", "drained", "rts-"}));

  events.clear();
  fake->FailWrites = true;
  EXPECT_EQ(port.WriteByte('x'), 0);
  EXPECT_EQ(events, (EVENTS{"rts+", "write failed", "rts-"}));
  EXPECT_TRUE(port.IsOpen());  // a failed write does not close the port

  // Where the driver switches RTS itself, the class leaves the line alone.
  EVENTS driverEvents;
  auto driverLine = std::make_unique<FAKE_LINE>(&driverEvents);
  driverLine->DriverRs485 = true;
  SERIAL driverPort(std::move(driverLine));
  ASSERT_TRUE(driverPort.Open("/dev/fake:38400,N,8,1,R", 1024, 1024));
  EXPECT_FALSE(driverPort.IsRs485Software());
  driverEvents.clear();
  EXPECT_EQ(driverPort.WriteString("ABC"), 3);
  EXPECT_EQ(driverEvents, (EVENTS{"write 3"}));

  // Other handshakes raise DTR and RTS once at open and never toggle.
  EVENTS plainEvents;
  SERIAL plain(std::make_unique<FAKE_LINE>(&plainEvents));
  ASSERT_TRUE(plain.Open("/dev/fake:9600,N,8,1,H", 1024, 1024));
  EXPECT_EQ(plainEvents, (EVENTS{"open /dev/fake", "configure", "dtr+", "rts+"}));
}

TEST(Serial, PrintfIsBoundedAndLocaleFree) {
  EVENTS events;
  auto line = std::make_unique<FAKE_LINE>(&events);
  FAKE_LINE *fake = line.get();
  SERIAL port(std::move(line));
  ASSERT_TRUE(port.Open("/dev/fake:9600,N,8,1", 1024, 1024));
  const bool comma = TEST_ENV::SetCommaDecimalLocale();
  EXPECT_EQ(port.Printf("V%.2f\r", 3.5), 6);
  if (comma) TEST_ENV::RestoreCLocale();
  EXPECT_EQ(fake->Written, QByteArray("V3.50\r"));

  fake->Written.clear();
  const QString longText(5000, u'x');
  EXPECT_EQ(port.Printf("%s", longText), 1023);
  EXPECT_EQ(fake->Written, QByteArray(1023, 'x'));
}
