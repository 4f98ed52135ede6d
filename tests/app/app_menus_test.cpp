/*
 * Checks how menu resources are pruned and worded for the current product and settings, and how a
 * popup reports the chosen command. Most tests load or build a MENU, let an APP prune it in place,
 * and compare its compact text from Layout with an expected string. The edition is shared by the
 * whole process, so tests set it before pruning and the fixture resets it afterwards.
 */
#include "app/app_menus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/app.h"

namespace {

using I = MENU_ITEM;

// The layout of a menu as ids, "|" for a separator and "(...)" for a popup.
QString Layout(const std::vector<MENU_ITEM> &items) {
  // Calls itself for popups, so nesting shows as nested brackets: command 1, a separator and a
  // popup holding command 5 give "1 | (5)".
  QStringList parts;
  for (const MENU_ITEM &item : items) {
    if (item.IsSeparator())
      parts << QStringLiteral("|");
    else if (item.IsPopup())
      parts << QStringLiteral("(") + Layout(item.Items) + QStringLiteral(")");
    else
      parts << QString::number(item.Id);
  }
  return parts.join(u' ');
}

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value; after a
// failed load the caller still gets a menu, and its own comparison fails too.
MENU TreePopup() {
  MENU resource;
  MENU popup;
  EXPECT_TRUE(LoadMenuResource(IDR_TREE_MENU, resource));
  EXPECT_TRUE(GetSubMenu(resource, 0, popup));
  return popup;
}

class AppMenus : public testing::Test {
 protected:
  // Without the reset, a product set by one test would carry over to the next test in the same
  // process, and some tests count on the default.
  void TearDown() override { EDITION::Reset(); }
};

TEST_F(AppMenus, TreeMenuIsPrunedForEachProduct) {
  struct CASE {
    EDITION::PRODUCT Product;
    const char *Layout;
  };
  // The pieces of a layout are joined by the compiler into one string, so the space at the end of
  // a piece is part of the expected text.
  const CASE cases[] = {
      {EDITION::PRODUCT::ZEP,
       "34068 | 33972 33973 33974 34034 | 33975 33976 33989 34041 33977 34106 34070 34044 34104 | 34019 | "
       "34033 | "
       "34069 34071"},
      {EDITION::PRODUCT::VEXA,
       "33991 34018 | 33972 33973 33974 33993 33996 34034 | 33975 33976 33989 34041 33977 34106 34070 34044 "
       "34104 | "
       "34019 | 34033 | 34010 34013 34071"},
      // Calibrate is not offered: the separators around it collapse into one.
      {EDITION::PRODUCT::WEV,
       "33991 | 33972 33973 33974 | 33975 33976 33989 33977 34106 34070 34044 34104 | 34033 | 34064 34010 "
       "34013 "
       "34071"},
  };
  for (const CASE &c : cases) {
    EDITION::Set(EDITION::BRAND::VORN, c.Product);
    APP app;
    // Pruning changes the menu in place, so the popup is loaded afresh for each product.
    MENU popup = TreePopup();
    app.PruneMenuForEdition(popup);
    EXPECT_EQ(Layout(popup.Items), QString::fromLatin1(c.Layout)) << int(c.Product);
  }
}

TEST_F(AppMenus, CommandsOfOtherProductsAreOfferedOnlyThere) {
  EXPECT_TRUE(APP::IsCommandInEdition(34068));  // Zep only, and this build is Zep
  EXPECT_FALSE(APP::IsCommandInEdition(33991));
  EXPECT_TRUE(APP::IsCommandInEdition(33972));  // in no list: everywhere
  // From here the same ids are asked again under other products: 34068 is lost, while 34034 and
  // 34064 appear in the layouts expected above for Vexa and Wev.
  EDITION::SetProduct(EDITION::PRODUCT::VEXA);
  EXPECT_FALSE(APP::IsCommandInEdition(34068));
  EXPECT_TRUE(APP::IsCommandInEdition(34034));
  EDITION::SetProduct(EDITION::PRODUCT::WEV);
  EXPECT_FALSE(APP::IsCommandInEdition(34068));
  EXPECT_TRUE(APP::IsCommandInEdition(34064));
  EXPECT_TRUE(APP::IsCommandInEdition(33972));
}

TEST_F(AppMenus, ConfigurationAndLiveCommandsNeedTheirSwitches) {
  MENU menu;
  // With both switches off, 34048 and 34067 go. The Tools popup is then left with a lone separator
  // and goes too, and the separators now at the ends of the menu follow, which leaves 33972.
  menu.Items = {
      I::Command(34048, QStringLiteral("Configure")),
      I::Separator(),
      I::Popup(QStringLiteral("Tools"), {I::Command(34067, QStringLiteral("Live")), I::Separator()}),
      I::Separator(),
      I::Command(33972, QStringLiteral("&Add Department")),
      I::Separator()};
  {
    APP app;
    MENU pruned = menu;
    app.PruneMenuForEdition(pruned);
    EXPECT_EQ(Layout(pruned.Items), QStringLiteral("33972"));
  }
  APP app;
  app.ConfigurationAllowed = true;
  // With both switches on the two commands stay, and just the trailing separators go, inside the
  // popup and at the end of the menu.
  app.ParseCommandLine({QStringLiteral("/H")});
  app.PruneMenuForEdition(menu);
  EXPECT_EQ(Layout(menu.Items), QStringLiteral("34048 | (34067) | 33972"));
}

TEST_F(AppMenus, TextsTakeTheConfiguredDepartmentWords) {
  APP app;
  app.DeptSingular = QStringLiteral("Shelf");
  app.DeptPlural = QStringLiteral("Shelves");
  MENU popup = TreePopup();
  app.PruneMenuForEdition(popup);
  EXPECT_EQ(popup.FindCommand(33972)->Text, QStringLiteral("&Add Shelf"));
  EXPECT_EQ(popup.FindCommand(34034)->Text, QStringLiteral("Set Shelf &Name && Address"));
  // The plural has to be taken as a word of its own: replacing "Department" inside "Departments"
  // would give "Shelfs".
  EXPECT_EQ(app.ReplaceDeptWords(QStringLiteral("All Departments of this Department")),
            QStringLiteral("All Shelves of this Shelf"));
}

TEST_F(AppMenus, DisabledItemsAndEmptiedPopupsAreRemoved) {
  MENU menu;
  MENU_ITEM off = I::Command(2, QStringLiteral("b"));
  off.Disabled = true;
  MENU_ITEM grey = I::Command(4, QStringLiteral("d"));
  grey.Greyed = true;
  // Items 2 and 4 go, one disabled and one greyed. Popup "p" held nothing but item 4 and goes with
  // it, while "q" keeps item 5, so the separator still has something on both sides.
  menu.Items = {I::Command(1, QStringLiteral("a")), off, I::Separator(),
                I::Popup(QStringLiteral("p"), {grey}),
                I::Popup(QStringLiteral("q"), {I::Command(5, QStringLiteral("e")), grey})};
  APP::RemoveDisabledMenuItems(menu);
  EXPECT_EQ(Layout(menu.Items), QStringLiteral("1 | (5)"));
}

// Stands in for the window that owns the menu and notes the id of each command event it receives.
class COMMAND_SINK : public QWidget {
 public:
  QList<int> Commands;

 protected:
  bool event(QEvent *e) override {
    if (e->type() == COMMAND_EVENT::EventType()) {
      Commands << static_cast<COMMAND_EVENT *>(e)->CommandId;
      return true;
    }
    return QWidget::event(e);
  }
};

TEST_F(AppMenus, PopupMenuShowsThePrunedTreeMenuAndSendsTheCommand) {
  APP app;
  COMMAND_SINK window;
  window.resize(200, 200);
  window.show();
  QStringList texts;
  QString bold;
  int menuData = -1;
  // Queued before TrackPopupMenu, which does not return until the menu closes; the lambda runs
  // while the menu is open, reads it, and closes it by choosing 34071.
  QTimer::singleShot(0, [&] {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction *action : menu->actions())
      texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    bold = menu->defaultAction() ? menu->defaultAction()->text() : QString();
    menuData = menu->property("menuData").toInt();
    for (QAction *action : menu->actions()) {
      if (CommandIdOf(action) == 34071) menu->setActiveAction(action);
    }
    QTest::keyClick(menu, Qt::Key_Return);
  });
  EXPECT_EQ(app.TrackPopupMenu(IDR_TREE_MENU, QPoint(-1, -1), &window, 1, &window, 34068), 34071);
  EXPECT_EQ(texts.value(0), QStringLiteral("&View Certificate"));
  EXPECT_EQ(texts.value(1), QStringLiteral("-"));
  EXPECT_EQ(texts.filter(QStringLiteral("Tests")).size(), 0);
  EXPECT_EQ(bold, QStringLiteral("&View Certificate"));
  EXPECT_EQ(menuData, 1);
  // Lets a command event that is still queued reach the window before its list is compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(window.Commands, QList<int>({34071}));
  // An unknown menu id returns 0 without opening a popup; no timer is queued here that would close
  // one.
  EXPECT_EQ(app.TrackPopupMenu(4242, QPoint(0, 0), &window, 0, &window, 0), 0);
}

TEST_F(AppMenus, MainMenuHasItsSevenEntries) {
  MENU menu;
  ASSERT_TRUE(LoadMenuResource(IDR_MAINFRAME_MENU, menu));
  APP app;
  app.PruneMenuForEdition(menu);
  QStringList top;
  for (const MENU_ITEM &item : menu.Items) top << item.Text;
  EXPECT_EQ(top.join(u','), QStringLiteral("&Define,&Calibration,&Options,D&atabase,&View,&Window,E&xit"));
  // Entry 2, counted from 0, is "&Options"; its first item is itself a popup, hence the brackets.
  EXPECT_EQ(Layout(menu.Items[2].Items),
            QStringLiteral("(33978 33979 34006 34007 34008 34108 34009) | 34032"));
}

TEST_F(AppMenus, CertificateWindowMenuPrintsAndHidesInEveryProduct) {
  for (const EDITION::PRODUCT product :
       {EDITION::PRODUCT::ZEP, EDITION::PRODUCT::VEXA, EDITION::PRODUCT::WEV}) {
    EDITION::Set(EDITION::BRAND::VORN, product);
    MENU resource;
    MENU popup;
    ASSERT_TRUE(LoadMenuResource(IDR_CAL_CERT_MENU, resource));
    EXPECT_EQ(resource.Items[0].Text, QStringLiteral("Cal Cert"));
    // The resource's top entry is a wrapper with a title; the popup to show is what lies inside
    // it.
    ASSERT_TRUE(GetSubMenu(resource, 0, popup));
    APP app;
    app.PruneMenuForEdition(popup);
    EXPECT_EQ(Layout(popup.Items), QStringLiteral("32933 34105")) << int(product);
    EXPECT_EQ(popup.FindCommand(34105)->Text, QStringLiteral("Hide 'Set Torque' etc."));
  }
}

}  // namespace
