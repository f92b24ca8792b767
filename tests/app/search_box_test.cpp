// The search box as a user meets it: Ctrl+F, typing, the rows, Enter; a text that
// matches nothing; a damaged index; the captions' lookup of names in their own letters.
#include "app/search_box.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "app/main_window.h"
#include "app/name_show.h"
#include "app/object_names.h"
#include "classifier/binary_io.h"
#include "control/map_control.h"
#include "form_fixture.h"
#include "mapdata/name_index.h"
#include "tabs/tab_book.h"
#include "view/map_view.h"

namespace qx {
namespace {

TNameRecord Named(std::string name, TNameKind kind, TGridPoint at, int object, std::int32_t place = -1) {
  TNameRecord r;
  r.Name = std::move(name);
  r.Kind = kind;
  r.Place = place;
  const auto e = std::int32_t(test::EastOf(at)), n = std::int32_t(test::NorthOf(at));
  r.Bounds = {e - 100, n - 100, e + 100, n + 100};
  TNamePiece p;
  p.Object = std::uint32_t(object);
  r.Pieces = {p};
  return r;
}

class SearchBoxTest : public test::FormTest {
protected:
  void WriteNames() {
    WriteNameIndex(f.DataBase() + kNameIndexExtension,
                   {Named("Gamprin-Bendern", TNameKind::Village, f.townEdgeAt, f.town),
                    Named("Schönberg", TNameKind::Peak, f.wellAt, f.well, 0),
                    Named("Rheinstrasse", TNameKind::Street, f.hiddenEdgeAt, f.road, 0)});
  }
  void Open() {
    Load();
    QApplication::setActiveWindow(form.get());
    box = form->findChild<TSearchBox*>("SearchBox");
    ASSERT_NE(box, nullptr);
    QAction* item = form->findChild<QAction*>("SearchItem");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    item->trigger();
    EXPECT_TRUE(box->isVisible());
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < box->Results()->count(); ++i)
      rows.push_back(box->Results()->item(i)->text().toStdString());
    return rows;
  }
  void TearDown() override { form.reset(); }

  TSearchBox* box = nullptr;
};

TEST_F(SearchBoxTest, RowsAppearAsOneTypesAndEnterShowsTheObject) {
  WriteNames();
  Open();
  QTest::keyClicks(box->Text(), "bender");
  EXPECT_EQ(Rows(), std::vector<std::string>{"Gamprin-Bendern — посёлок"});
  box->Text()->clear();
  QTest::keyClicks(box->Text(), QString::fromUtf8("SCHONBERG"));
  EXPECT_EQ(Rows(), std::vector<std::string>{"Schönberg — вершина, Gamprin-Bendern"});
  form->Notebook1()->SetPageIndex(1);
  QTest::keyClick(box->Text(), Qt::Key_Return);
  const TMapControl& control = form->MainMapControl();
  ASSERT_EQ(control.FoundList.size(), 1u);
  EXPECT_EQ(control.FoundList[0].ObjectIndex, f.well);
  EXPECT_EQ(form->MainMapView().HighlightObjectIndex, f.well);
  EXPECT_EQ(form->Notebook1()->PageIndex(), 0);  // the object page lists it
  const TMapView& v = form->MainMapView();
  const double e = test::EastOf(f.wellAt), n = test::NorthOf(f.wellAt);
  EXPECT_TRUE(v.EastMin < e && e < v.EastMax && v.NorthMin < n && n < v.NorthMax);
}

TEST_F(SearchBoxTest, ATextThatMatchesNothingSaysSoAndTheMapStays) {
  WriteNames();
  Open();
  const TMapView& v = form->MainMapView();
  const double before[] = {v.NorthMin, v.EastMin, v.NorthMax, v.EastMax};
  QTest::keyClicks(box->Text(), "Rotenboden");
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(box->Status()->text().contains(QString::fromUtf8("Ничего не найдено")));
  QTest::keyClick(box->Text(), Qt::Key_Return);
  EXPECT_TRUE(form->MainMapControl().FoundList.empty());
  EXPECT_EQ(v.NorthMin, before[0]);
  EXPECT_EQ(v.EastMin, before[1]);
  EXPECT_EQ(v.NorthMax, before[2]);
  EXPECT_EQ(v.EastMax, before[3]);
}

TEST_F(SearchBoxTest, ADamagedIndexOffersNothingAndIsNamedInTheLoadReport) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  } cases[] = {
      {"cut", [](auto& b) { b.resize(b.size() / 2); }},
      {"an object the map lacks", [](auto& b) { b[kNameIndexHeaderBytes + 3 * kNameEntryBytes + 4] = 0x7F; }},
  };
  for (const Case& c : cases) {
    WriteNames();
    const std::string path = f.DataBase() + kNameIndexExtension;
    std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    c.spoil(bytes);
    WriteWholeFile(path, bytes);
    form = std::make_unique<TQXForm>(TStartupOptions{f.dir, false});
    Open();
    EXPECT_EQ(form->Startup().NameSearch(), nullptr) << c.what;
    EXPECT_TRUE(form->Startup().NamesDamaged()) << c.what;
    EXPECT_TRUE(box->Status()->text().contains(QString::fromUtf8("повреждён"))) << c.what;
    box->Text()->setText(QString::fromUtf8("Schön"));
    EXPECT_TRUE(Rows().empty()) << c.what;
    bool named = false;
    for (const DamageReport& r : form->Startup().LoadReport().Reports) named = named || r.file == path;
    EXPECT_TRUE(named) << c.what;
    form.reset();
  }
}

TEST_F(SearchBoxTest, ASetWithoutAnIndexSaysSo) {
  Open();
  EXPECT_FALSE(form->Startup().NamesDamaged());
  EXPECT_TRUE(box->Status()->text().contains(QString::fromUtf8("нет указателя имён")));
}

TEST(ObjectNames, AnswersTheNameOfEachPieceInItsOwnLetters) {
  test::TempDir dir;
  const std::string path = (dir.path() / "qx.nam").string();
  TNameRecord r = Named("Schönberg", TNameKind::Peak, {0, 0}, 7);
  TNamePiece detail;
  detail.Sheet[0] = 'A', detail.Sheet[1] = '1', detail.Object = 3;
  r.Pieces.push_back(detail);
  WriteNameIndex(path, {r, Named("Vaduz", TNameKind::Capital, {0, 0}, 9)});
  std::vector<DamageReport> reports;
  const TNameIndex index = TNameIndex::Read(path, reports);
  const TObjectNames names(index);
  EXPECT_EQ(names.ObjectName("()", 7), "Schönberg");
  EXPECT_EQ(names.ObjectName("A1", 3), "Schönberg");
  EXPECT_EQ(names.ObjectName("A1", 7), "");
  EXPECT_EQ(names.ObjectName("()", -1), "");
  EXPECT_EQ(names.ObjectName("(", 7), "");
  const TCaptionText own = CaptionTextOf(&names, "()", 7, "Schoenberg");
  EXPECT_TRUE(own.Utf8);
  EXPECT_EQ(own.Text, "Schönberg");
  const TCaptionText fallback = CaptionTextOf(&names, "()", 8, "Vaduz");
  EXPECT_FALSE(fallback.Utf8);
  EXPECT_EQ(fallback.Text, "Vaduz");
  // A name the code page spells as it is keeps the map's own text: it draws as it always did.
  EXPECT_FALSE(CaptionTextOf(&names, "()", 9, "Vaduz").Utf8);
}

TEST(FoundView, FillsAboutHalfTheViewWithinTheScalesItIsDrawnAt) {
  const TNameBounds town{0, 0, 2000, 1000};
  // 1000 x 500 pixels at 96 dpi: the town twice over is 4000 m across, 4 m a pixel.
  const TFoundView free = FoundViewOf(town, 1000, 500, 96, 0, 0);
  EXPECT_NEAR(free.East2 - free.East1, 4000, 1);
  EXPECT_NEAR(free.North2 - free.North1, 2000, 1);
  EXPECT_NEAR(free.Denominator, 4 / (0.0254 / 96), 1);
  // Never farther out than its class (or its caption) is drawn, never closer than it is.
  EXPECT_NEAR(FoundViewOf(town, 1000, 500, 96, 5000, 0).Denominator, 5000, 1e-6);
  EXPECT_NEAR(FoundViewOf({0, 0, 10, 10}, 1000, 500, 96, 0, 20000).Denominator, 20000, 1e-6);
  // A point has no extent: a street-level view.
  EXPECT_GT(FoundViewOf({5, 5, 5, 5}, 1000, 500, 96, 0, 0).Denominator, 0);
  // A settlement with a place node is shown around the node, as large as without one.
  const TFoundView atNode = FoundViewOf(town, 1000, 500, 96, 0, 0, {true, 500, 800});
  EXPECT_NEAR((atNode.East1 + atNode.East2) / 2, 500, 1e-6);
  EXPECT_NEAR((atNode.North1 + atNode.North2) / 2, 800, 1e-6);
  EXPECT_NEAR(atNode.Denominator, free.Denominator, 1e-6);
}

}  // namespace
}  // namespace qx
