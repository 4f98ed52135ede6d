/*
 * Runs token lists through ParseCommandLine on fresh APP objects and compares the resulting public
 * flags and data source name with expected values. The access code tests first write a setting
 * through REGKEY, because the /F switch is judged against that stored value. A subclass of APP
 * covers the case where the program refuses a data source from the command line.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "database/app_database.h"
#include "foundation/regkey.h"

namespace {

// The defaults describe an APP that took no switch, so a case names just the fields its tokens
// change; {} expects the background on and the name VornZEP2.
struct FLAGS {
  bool Background = true;
  bool Uninstall = false;
  bool Configuration = false;
  bool Comms = false;
  bool Live = false;
  bool Second = false;
  const char16_t *Dsn = u"VornZEP2";
};

struct CASE {
  QStringList Tokens;
  FLAGS Expected;
};

TEST(CommandLine, SwitchesSetTheStartUpFlags) {
  REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP"))
      .WriteString(QStringLiteral("Configuration Access Code"), QStringLiteral("ZKEY"));
  // Uninstall must match as a whole word in either case, so /Uninstal and /Uninstaller set
  // nothing. A later /O replaces an earlier one, but an empty /O keeps it: /OFirst then /O leaves
  // First.
  const CASE cases[] = {
      {{}, {}},
      {{QStringLiteral("-g")}, {.Background = false}},
      {{QStringLiteral("/G")}, {.Background = false}},
      {{QStringLiteral("G"), QStringLiteral("W")}, {}},  // no slash or hyphen: ignored
      {{QStringLiteral("/Uninstall")}, {.Uninstall = true}},
      {{QStringLiteral("/UNINSTALL")}, {.Uninstall = true}},
      {{QStringLiteral("-uninstall")}, {.Uninstall = true}},
      {{QStringLiteral("/U")}, {}},
      {{QStringLiteral("/Uninstal")}, {}},
      {{QStringLiteral("/Uninstaller")}, {}},
      {{QStringLiteral("/OFirst"), QStringLiteral("/OSecond")}, {.Dsn = u"Second"}},
      {{QStringLiteral("/OFirst"), QStringLiteral("/O")}, {.Dsn = u"First"}},
      {{QStringLiteral("/O")}, {}},
      {{QStringLiteral("-o\"Lab Zep\"")}, {.Dsn = u"\"Lab Zep\""}},  // quotes stay in the name
      {{QStringLiteral("/FZKEY")}, {.Configuration = true}},
      {{QStringLiteral("/Fzkey")}, {}},  // the code is compared exactly
      {{QStringLiteral("/FZKEYS")}, {}},
      {{QStringLiteral("/F")}, {}},
      {{QStringLiteral("/c"), QStringLiteral("-H"), QStringLiteral("/w"), QStringLiteral("/W")},
       {.Comms = true, .Live = true, .Second = true}},
      {{QStringLiteral("/"), QStringLiteral("-"), QStringLiteral("/X"), QStringLiteral("")}, {}},
  };
  for (const CASE &c : cases) {
    // A new APP for each case keeps flags set by one row from leaking into the next.
    APP app;
    app.ParseCommandLine(c.Tokens);
    const std::string what = c.Tokens.join(u' ').toStdString();
    EXPECT_EQ(app.ShowBackgroundPicture, c.Expected.Background) << what;
    EXPECT_EQ(app.Uninstall, c.Expected.Uninstall) << what;
    EXPECT_EQ(app.ConfigurationAllowed, c.Expected.Configuration) << what;
    EXPECT_EQ(app.CommunicationsLog, c.Expected.Comms) << what;
    EXPECT_EQ(app.LiveTorqueAngleAllowed, c.Expected.Live) << what;
    EXPECT_EQ(app.SecondInstanceAllowed, c.Expected.Second) << what;
    EXPECT_EQ(app.DataSourceName, QString::fromUtf16(c.Expected.Dsn)) << what;
  }
}

TEST(CommandLine, AccessCodeMustBeAFourLetterSetting) {
  // No setting: no code is accepted.
  {
    APP app;
    app.ParseCommandLine({QStringLiteral("/F")});
    EXPECT_FALSE(app.ConfigurationAllowed);
  }
  // The same text is stored and then passed to /F, so a mismatch cannot explain the refusal: AB1D
  // holds a digit, ABC is too short and ABCDE too long.
  for (const char16_t *bad : {u"AB1D", u"ABC", u"ABCDE"}) {
    REGKEY(HKEY_CURRENT_USER, QStringLiteral("Software\\Zentu\\ZEP"))
        .WriteString(QStringLiteral("Configuration Access Code"), QString::fromUtf16(bad));
    APP app;
    app.ParseCommandLine({QStringLiteral("/F") + QString::fromUtf16(bad)});
    EXPECT_FALSE(app.ConfigurationAllowed) << QString::fromUtf16(bad).toStdString();
  }
}

class SERVER_LOCKED_APP : public APP {
 public:
  bool CanSetDataSourceFromCommandLine() override { return false; }
};

TEST(CommandLine, DataSourceSwitchCanBeRefused) {
  SERVER_LOCKED_APP app;
  // /G comes after the refused /O to show that parsing carries on past it.
  app.ParseCommandLine({QStringLiteral("/OElsewhere"), QStringLiteral("/G")});
  EXPECT_EQ(app.DataSourceName, GetDsnName());
  EXPECT_FALSE(app.ShowBackgroundPicture);
}

}  // namespace
