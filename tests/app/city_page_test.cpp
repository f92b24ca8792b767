#include "app/city_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <fstream>

#include "app/city_index.h"
#include "app/main_window.h"
#include "app/name_show.h"
#include "app_fixture.h"
#include "classifier/cp1251.h"
#include "control/map_control.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "tabs/tab_book.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

// Types text key by key (QTest's own typing knows only ASCII).
void Type(QWidget* w, const QString& text) {
  for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key(0), QString(ch), Qt::NoModifier);
}

TEST(CitySearch, FindsTheFirstNameSharingTheLongestPrefix) {
  // Ascending under the folded comparison; the last line is never searched.
  std::vector<std::string> names;
  for (const char* n :
       {"Alpha", "Ёлка", "Аб", "Абакан", "Бабино", "Бор", "Борисов", "Боровичи", "Вязьма", "Яблоко"})
    names.push_back(Utf8ToCp1251(n));
  const int shown = int(names.size()) - 1;
  struct Case {
    const char* typed;
    int row;
  } cases[] = {
      {"б", 4},         // one letter, small
      {"Б", 4},         // one letter, capital
      {"бор", 5},       // three letters
      {"БОРИ", 6},      //
      {"Бов", 5},       // no name begins with three: the first with the first two
      {"Бз", 4},        // only the first letter matches
      {"Абак", 3},      // "Аб" is shorter than the prefix and is passed over
      {"Аб", 2},        //
      {"alp", 0},       // Latin letters fold too
      {"Ёлка", 1},      // "Ё" compares as it is...
      {"ёлка", -1},     // ...so the small one matches nothing
      {"Я", -1},        // the last line is not searched
      {"Щука", -1},     // no first letter matches
      {"", -1},         // empty text
      {"Вязьма и", 8},  // a longer text than any name
  };
  for (const Case& c : cases) EXPECT_EQ(SearchCity(Utf8ToCp1251(c.typed), names, shown), c.row) << c.typed;
  EXPECT_EQ(SearchCity(Utf8ToCp1251("Я"), names, int(names.size())), 9);
  EXPECT_EQ(SearchCity(Utf8ToCp1251("б"), names, 0), -1);
}

// The main window on the app fixture with a city index of three names: "Берёзовка"
// (the town), "Дубки" (three objects), "Осиновка" (none).
class CityPageTest : public test::FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    std::vector<std::int16_t> entries(5, -1);
    entries[std::size_t(f.town)] = 0;
    for (int o : {f.lane, f.well, f.hidden}) entries[std::size_t(o)] = 1;
    WriteCityIndex(f.DataBase(), 0, entries,
                   {Utf8ToCp1251("Берёзовка"), Utf8ToCp1251("Дубки"), Utf8ToCp1251("Осиновка"), "-"});
    Load();
    QApplication::setActiveWindow(form.get());
    page = form->CityPage1();
    form->Notebook1()->SetPageIndex(1);
    page->CityName()->setFocus();
  }
  void TearDown() override { form.reset(); }

  TCityPage* page = nullptr;
};

TEST_F(CityPageTest, TypingSelectsTheBestMatch) {
  EXPECT_EQ(page->RowCount(), 3);  // the last line is not listed
  EXPECT_EQ(page->CityName()->maxLength(), 30);
  struct Step {
    const char* typed;  // appended
    int row;
  } steps[] = {{"д", 1}, {"у", 1}, {"я", 1}, {"\b\b\b", 0}, {"о", 2}, {"щ", 2}};
  for (const Step& s : steps) {
    for (const QChar ch : QString::fromUtf8(s.typed)) {
      if (ch == QLatin1Char('\b'))
        QTest::keyClick(page->CityName(), Qt::Key_Backspace);
      else
        Type(page->CityName(), QString(ch));
    }
    EXPECT_EQ(page->SelectedRow(), s.row) << page->CityName()->text().toStdString();
  }
  // Clearing the field selects the first row.
  page->CityName()->clear();
  EXPECT_EQ(page->SelectedRow(), 0);
}

TEST(CitySearch, TypedLettersTheCodePageLacksAreSpeltAsTheImporterSpeltThem) {
  test::App();
  test::TempDir dir;
  const test::AppFixture f = test::WriteAppFixture(dir.path());
  std::vector<std::int16_t> entries(5, -1);
  entries[std::size_t(f.town)] = 0;
  // The names as the importer writes "Èze", "Sant Julià" and "Städtle".
  WriteCityIndex(f.DataBase(), 0, entries, {"Eze", "Sant Julia", "Schaan", "Stadt", "Staedtle", "-"});
  TQXForm form(TStartupOptions{f.dir, false});
  form.FormCreate(false);
  TCityPage& page = *form.CityPage1();
  struct Case {
    const char* typed;
    int row;
  } cases[] = {{"Èze", 0}, {"èze", 0}, {"Sant Julià", 1}, {"Städtle", 4}, {"städ", 4}, {"Stad", 3}};
  for (const Case& c : cases) {
    page.CityName()->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(page.SelectedRow(), c.row) << c.typed;
  }
}

TEST_F(CityPageTest, EnterShowsEveryObjectOfTheCityAndTheFirstOne) {
  Type(page->CityName(), QString::fromUtf8("Дуб"));
  QTest::keyClick(page->CityName(), Qt::Key_Return);
  const TMapControl& control = form->MainMapControl();
  std::vector<int> expected{f.lane, f.well, f.hidden};
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(control.FoundList.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(control.FoundList[i].ObjectIndex, expected[i]);
  EXPECT_EQ(control.FoundIndex(), 0);
  EXPECT_EQ(control.ZoomOnSelect, 1);
  EXPECT_EQ(form->MainMapView().HighlightObjectIndex, expected[0]);
  EXPECT_EQ(form->Notebook1()->PageIndex(), 0);  // the object page comes to the front
}

TEST_F(CityPageTest, ADoubleClickShowsTheSettlementWithItsName) {
  QListView* list = page->CityList();
  const QRect row0 = list->visualRect(list->model()->index(0, 0));
  EXPECT_EQ(row0.height(), QFontInfo(list->font()).pixelSize() + 2);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row0.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row0.center());
  const TMapControl& control = form->MainMapControl();
  ASSERT_EQ(control.FoundList.size(), 1u);
  EXPECT_EQ(control.FoundList[0].ObjectIndex, f.town);
  const TStrings& text = control.FoundText();
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text[text.size() - 2], Utf8ToCp1251("Название:"));
  EXPECT_EQ(text.back(), Utf8ToCp1251("Берёзовка"));
  // The view moved to the town.
  TMapView& v = form->MainMapView();
  const double north = test::kNorth0 + 200 * test::kMetresPerGrid,
               east = test::kEast0 + 200 * test::kMetresPerGrid;
  EXPECT_NEAR((v.NorthMin + v.NorthMax) / 2, north, v.NorthExtent / 4);
  EXPECT_NEAR((v.EastMin + v.EastMax) / 2, east, v.EastExtent / 4);
}

TEST_F(CityPageTest, ANameWithoutObjectsFindsNothing) {
  Type(page->CityName(), QString::fromUtf8("Оси"));
  EXPECT_EQ(page->SelectedRow(), 2);
  QTest::keyClick(page->CityList(), Qt::Key_Return);
  EXPECT_TRUE(form->MainMapControl().FoundList.empty());
  EXPECT_EQ(form->MainMapControl().FoundIndex(), -1);
}

TEST_F(CityPageTest, TheMatchIsScrolledToTheTop) {
  // Enough names that the list scrolls.
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i)
    names.push_back(Utf8ToCp1251("Город") + char('0' + i / 100) + char('0' + i / 10 % 10) +
                    char('0' + i % 10));
  names.push_back("-");
  WriteCityIndex(f.DataBase(), 0, std::vector<std::int16_t>(5, -1), names);
  TCityIndex index;
  index.LoadFiles(f.DataBase());
  page->SetIndex(&index);
  Type(page->CityName(), QString::fromUtf8("Город150"));
  EXPECT_EQ(page->SelectedRow(), 150);
  QListView* list = page->CityList();
  EXPECT_EQ(list->indexAt(QPoint(2, 2)).row(), 150);
  page->SetIndex(form->CityIndex());
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

TEST_F(CityPageTest, TextThatBeginsNoNameIsMarkedAndPointsToTheSearchBox) {
  struct Step {
    const char* text;
    int row, matched;
    bool notFound;
  } steps[] = {
      {"Дуб", 1, 3, false}, {"Дубz", 1, 3, true},  // the jump stays; the last letter is marked
      {"Ду", 1, 2, false},  {"Жук", 0, 0, true},  {"", 0, 0, false},
  };
  for (const Step& s : steps) {
    page->CityName()->setText(QString::fromUtf8(s.text));
    EXPECT_EQ(page->SelectedRow(), s.row) << s.text;
    EXPECT_EQ(page->MatchedLength(), s.matched) << s.text;
    EXPECT_EQ(page->NotFound()->isVisibleTo(page), s.notFound) << s.text;
  }
  EXPECT_TRUE(page->NotFound()->text().contains(QString::fromUtf8("Ctrl+F")));
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

TEST_F(CityPageTest, ASetWithDrawingRulesShowsTheTownFillingAboutHalfTheView) {
  std::vector<TLocatedObject> town;
  form->Startup().CityIndex().AddObjectsOf(0, town);
  const TNameBounds b = BoundsOfObjects(form->MainMapControl(), town);
  ASSERT_LT(b.East0, b.East1);
  auto show = [&] {
    form->Notebook1()->SetPageIndex(1);  // showing turned to the object page
    page->CityName()->setFocus();
    page->CityName()->setText(QString::fromUtf8("Берёзовка"));
    QTest::keyClick(page->CityName(), Qt::Key_Return);
    const TMapView& v = form->MainMapView();
    return std::max((v.EastMax - v.EastMin) / (b.East1 - b.East0),
                    (v.NorthMax - v.NorthMin) / (b.North1 - b.North0));
  };
  const double jump = show();
  EXPECT_EQ(form->MainMapControl().ZoomOnSelect, 1);  // the jump the city search always made
  std::ofstream(f.ClassifierBase() + ".drw") << "\n";
  const double fitted = show();
  // Twice the town across, but never closer than the closest view the set allows.
  const double size = std::max(b.East1 - b.East0, b.North1 - b.North0);
  EXPECT_NEAR(fitted, std::max(2.0, form->MainMapView().ViewLimit / size), 0.1);
  EXPECT_LT(fitted, jump);
  EXPECT_EQ(form->MainMapView().HighlightObjectIndex, town.front().ObjectIndex);
  EXPECT_EQ(form->Notebook1()->PageIndex(), 0);
}

}  // namespace
}  // namespace qx
