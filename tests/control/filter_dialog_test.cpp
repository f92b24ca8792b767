#include "control/filter_dialog.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "classifier/classify.h"
#include "classifier/classify_writer.h"
#include "classifier/cp1251.h"
#include "qt_app.h"
#include "temp_dir.h"

namespace qx {
namespace {

// Six classes: two points, a line, two areas and a caption, all shown.
struct FilterFixture : ::testing::Test, test::WithApp {
  test::TempDir dir;
  TClassify classify;

  void SetUp() override {
    ClassifierData data;
    auto cls = [](const char* code, std::uint8_t kind) {
      TClassRecord r;
      for (int i = 0; i < 8; ++i) r.ClassCode[std::size_t(i)] = code[i];
      r.Kind = kind;
      r.MaxScale = 65535;
      r.PenWidth = 1;
      r.Color = 3;
      return r;
    };
    data.classes = {cls("10000000", 1), cls("11000000", 1), cls("20000000", 2),
                    cls("30000000", 3), cls("31000000", 3), cls("40000000", 4)};
    data.names = {Utf8ToCp1251("Колодцы"), Utf8ToCp1251("Родники"), Utf8ToCp1251("Дороги"),
                  Utf8ToCp1251("Леса"),    Utf8ToCp1251("Болота"),  Utf8ToCp1251("Подписи")};
    WriteClassifier(dir.file("qx"), data);
    classify.LoadClassify(dir.file("qx"));
    ASSERT_EQ(classify.ClassCount, 6);
  }

  std::vector<bool> Shown() const {
    std::vector<bool> out;
    for (int i = 0; i < classify.ClassCount; ++i) out.push_back(classify.Shown(i));
    return out;
  }
  // Runs the dialog; drive acts on it while it is shown and must close it.
  bool Run(const std::function<void(TFilterDialog&)>& drive) {
    TFilterDialog dialog;
    bool driven = false;
    dialog.OnShown = [&](TFilterDialog& d) {
      driven = true;
      drive(d);
      if (d.isVisible()) d.reject();
    };
    const bool ok = dialog.Execute(&classify);
    EXPECT_TRUE(driven);
    return ok;
  }
  static void Select(TFilterDialog& d, std::initializer_list<int> rows) {
    d.List()->clearSelection();
    for (int r : rows) d.List()->item(r)->setSelected(true);
  }
  static std::vector<bool> Work(const TFilterDialog& d) {
    std::vector<bool> out;
    for (int i = 0; i < d.List()->count(); ++i) out.push_back(TestBit(*d.WorkSet(), i));
    return out;
  }
};

TEST_F(FilterFixture, ListsEveryClassWithTheFormsTexts) {
  Run([&](TFilterDialog& d) {
    ASSERT_EQ(d.List()->count(), 6);
    EXPECT_EQ(d.List()->item(2)->text(), QString::fromUtf8("Дороги"));
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Фильтр"));
    EXPECT_EQ(d.Mark()->title(), QString::fromUtf8("Выделенные"));
    EXPECT_EQ(d.SetMark()->text(), QString::fromUtf8("Установить"));
    EXPECT_EQ(d.SubMark()->text(), QString::fromUtf8("Сбросить"));
    EXPECT_EQ(d.InvMark()->text(), QString::fromUtf8("Инвертировать"));
    EXPECT_EQ(d.GroupBox1()->title(), QString::fromUtf8("Состояние"));
    EXPECT_EQ(d.Button1()->text(), QString::fromUtf8("Закрыть"));
    EXPECT_EQ(d.Button2()->text(), QString::fromUtf8("Отменить"));
    EXPECT_EQ(d.KindButton(3)->toolTip(), QString::fromUtf8("Площадные объекты"));
    EXPECT_EQ(d.KindButton(1)->text(), "*");
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(d.KindButton(k)->isChecked());
    EXPECT_EQ(d.size(), QSize(495, 227));
    EXPECT_EQ(d.List()->geometry(), QRect(4, 4, 361, 217));
    EXPECT_EQ(d.List()->visualItemRect(d.List()->item(1)).height(), 18);
    EXPECT_EQ(d.focusWidget(), d.List());  // the list has the focus first
  });
}

TEST_F(FilterFixture, MarkingOperationsChangeTheWorkingSetOnly) {
  struct Case {
    const char* what;
    std::function<void(TFilterDialog&)> act;
    std::vector<bool> expected;
  };
  const Case cases[] = {
      {"Инвертировать on three rows",
       [](TFilterDialog& d) {
         Select(d, {0, 2, 4});
         QTest::mouseClick(d.InvMark(), Qt::LeftButton);
       },
       {false, true, false, true, false, true}},
      {"Enter inverts the same way",
       [](TFilterDialog& d) {
         Select(d, {0, 2, 4});
         QTest::keyClick(d.List(), Qt::Key_Return);
       },
       {false, true, false, true, false, true}},
      {"Сбросить, then Установить on one",
       [](TFilterDialog& d) {
         Select(d, {1, 3});
         QTest::mouseClick(d.SubMark(), Qt::LeftButton);
         Select(d, {3});
         QTest::mouseClick(d.SetMark(), Qt::LeftButton);
       },
       {true, false, true, true, true, true}},
      {"minus and plus typed in the list",
       [](TFilterDialog& d) {
         Select(d, {0, 5});
         QTest::keyClicks(d.List(), "-");
         Select(d, {5});
         QTest::keyClicks(d.List(), "+");
       },
       {false, true, true, true, true, true}},
      {"a double click toggles the focused row",
       [](TFilterDialog& d) {
         d.List()->setCurrentRow(4);
         const QPoint at = d.List()->visualItemRect(d.List()->item(4)).center();
         QTest::mouseDClick(d.List()->viewport(), Qt::LeftButton, {}, at);
       },
       {true, true, true, true, false, true}},
      {"the area button twice: hidden, then shown again",
       [](TFilterDialog& d) {
         QTest::mouseClick(d.KindButton(3), Qt::LeftButton);
         EXPECT_EQ(Work(d), (std::vector<bool>{true, true, true, false, false, true}));
         QTest::mouseClick(d.KindButton(3), Qt::LeftButton);
       },
       {true, true, true, true, true, true}},
      {"the point button",
       [](TFilterDialog& d) { QTest::mouseClick(d.KindButton(1), Qt::LeftButton); },
       {false, false, true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAll(*classify.FilterSet);
    std::vector<bool> work;
    const bool ok = Run([&](TFilterDialog& d) {
      c.act(d);
      work = Work(d);
      QTest::mouseClick(d.Button2(), Qt::LeftButton);  // Отменить
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(work, c.expected);
    // Cancelled: the classifier's own set is untouched.
    EXPECT_EQ(Shown(), std::vector<bool>(6, true));
  }
}

TEST_F(FilterFixture, OnlyCloseAppliesTheWorkingSet) {
  struct Case {
    const char* what;
    std::function<void(TFilterDialog&)> close;
    bool applied;
  };
  const Case cases[] = {
      {"Закрыть", [](TFilterDialog& d) { QTest::mouseClick(d.Button1(), Qt::LeftButton); }, true},
      {"Ctrl+Enter in the list",
       [](TFilterDialog& d) { QTest::keyClick(d.List(), Qt::Key_Return, Qt::ControlModifier); }, true},
      {"Отменить", [](TFilterDialog& d) { QTest::mouseClick(d.Button2(), Qt::LeftButton); }, false},
      {"Esc", [](TFilterDialog& d) { QTest::keyClick(d.List(), Qt::Key_Escape); }, false},
      {"the window's close", [](TFilterDialog& d) { d.close(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAll(*classify.FilterSet);
    const bool ok = Run([&](TFilterDialog& d) {
      Select(d, {2});
      QTest::mouseClick(d.SubMark(), Qt::LeftButton);
      c.close(d);
      EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(ok, c.applied);
    EXPECT_EQ(classify.Shown(2), !c.applied);
    EXPECT_TRUE(classify.Shown(1));
  }
}

TEST_F(FilterFixture, HiddenClassesAreWrittenInSilver) {
  ExcludeBit(*classify.FilterSet, 1);
  Run([&](TFilterDialog& d) {
    d.List()->clearSelection();
    d.List()->setCurrentRow(-1);
    const QImage shot = d.List()->viewport()->grab().toImage();
    // The darkest pixel of a row's name: black text for a shown class, never darker
    // than silver for a hidden one.
    auto darkest = [&](int row) {
      const QRect r = d.List()->visualItemRect(d.List()->item(row));
      int v = 255;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left() + 20; x < r.right(); ++x) v = std::min(v, qGray(shot.pixel(x, y)));
      return v;
    };
    EXPECT_GE(darkest(1), 150);
    EXPECT_LT(darkest(1), 250);  // but something is written
    EXPECT_LT(darkest(0), 100);
  });
}

TEST_F(FilterFixture, WithoutAClassifierNothingIsShown) {
  TFilterDialog dialog;
  bool shown = false;
  dialog.OnShown = [&](TFilterDialog& d) {
    shown = true;
    d.reject();
  };
  EXPECT_FALSE(dialog.Execute(nullptr));
  EXPECT_FALSE(shown);
}

// A cut data set's lake: the country sheet's class, its detail copy and the copy's
// outline line; a road drawn once. The user sees two rows, and each row switches every
// copy of its class.
TEST(FilterDialogCutSet, CopiesOfAClassFollowItsOneRow) {
  test::WithApp app;
  test::TempDir dir;
  ClassifierData data;
  for (const auto& [code, kind, name] :
       std::vector<std::tuple<const char*, std::uint8_t, const char*>>{{"31120000", 3, "Озёра"},
                                                                       {"31120008", 2, "Озёра"},
                                                                       {"31120009", 3, "Озёра"},
                                                                       {"61200000", 2, "Дороги"}}) {
    TClassRecord r;
    for (int i = 0; i < 8; ++i) r.ClassCode[std::size_t(i)] = code[i];
    r.Kind = kind;
    r.MaxScale = 65535;
    data.classes.push_back(r);
    data.names.push_back(Utf8ToCp1251(name));
  }
  data.bases = {{"31120009", 3, "31120000", 3}, {"31120008", 2, "31120009", 3}};
  WriteClassifier(dir.file("qx"), data);
  TClassify classify;
  classify.LoadClassify(dir.file("qx"));
  ASSERT_TRUE(classify.LoadReports.empty());

  struct Case {
    const char* what;
    std::function<void(TFilterDialog&)> act;
    std::vector<bool> shown;  // per class
  };
  const Case cases[] = {
      {"a double click on the lakes",
       [](TFilterDialog& d) {
         d.List()->setCurrentRow(0);
         d.ListDblClick();
       },
       {false, false, false, true}},
      {"Сбросить on the roads",
       [](TFilterDialog& d) {
         d.List()->item(1)->setSelected(true);
         d.SubMarkClick();
       },
       {true, true, true, false}},
      {"the line button leaves the lakes' outlines to the lakes",
       [](TFilterDialog& d) { d.KindClick(2, false); },
       {true, true, true, false}},
      {"the area button takes them",
       [](TFilterDialog& d) { d.KindClick(3, false); },
       {false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAll(*classify.FilterSet);
    TFilterDialog dialog;
    dialog.OnShown = [&](TFilterDialog& d) {
      ASSERT_EQ(d.List()->count(), 2);
      EXPECT_EQ(d.List()->item(0)->text(), QString::fromUtf8("Озёра"));
      EXPECT_EQ(d.RowClass(1), 3);
      EXPECT_EQ(d.RowClass(2), -1);
      c.act(d);
      d.accept();
    };
    ASSERT_TRUE(dialog.Execute(&classify));
    std::vector<bool> shown;
    for (int i = 0; i < 4; ++i) shown.push_back(classify.Shown(i));
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(FilterDialogOneClass, AOneClassClassifierGivesOneRowAndAOneByteSet) {
  test::App();
  test::TempDir dir;
  ClassifierData data;
  TClassRecord r;
  r.ClassCode = {'1', '0', '0', '0', '0', '0', '0', '0'};
  r.Kind = 1;
  data.classes = {r};
  data.names = {"one"};
  WriteClassifier(dir.file("qx"), data);
  TClassify classify;
  classify.LoadClassify(dir.file("qx"));
  TFilterDialog dialog;
  int rows = -1, bytes = -1;
  dialog.OnShown = [&](TFilterDialog& d) {
    rows = d.List()->count();
    bytes = d.WorkSet()->ByteCount();
    d.reject();
  };
  dialog.Execute(&classify);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(bytes, 1);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// A row's legend sample at ratio 2 has twice the device pixels each way and is drawn
// at them as the map is (a thin pen two device pixels wide), covering what the ratio-1
// sample covers, twice as large: not an 18-pixel picture scaled up.
TEST_F(FilterFixture, LegendSamplesAreDrawnAtTheDeviceRatio) {
  const auto covered = [](const QImage& img, int& count) {
    QRect box;
    count = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qAlpha(img.pixel(x, y)) != 0) {
          box |= QRect(x, y, 1, 1);
          ++count;
        }
    return box;
  };
  for (int classIndex : {2, 3}) {  // the line, an area
    SCOPED_TRACE(classIndex);
    const QImage one = LegendSample(classify, classIndex, 1);
    const QImage two = LegendSample(classify, classIndex, 2);
    ASSERT_EQ(one.size(), QSize(18, 18));
    ASSERT_EQ(two.size(), QSize(36, 36));
    EXPECT_EQ(two.devicePixelRatio(), 2);
    int n1 = 0, n2 = 0;
    const QRect b1 = covered(one, n1), b2 = covered(two, n2);
    ASSERT_GT(n1, 0);
    EXPECT_LE(std::abs(b2.left() - 2 * b1.left()), 1);
    EXPECT_LE(std::abs(b2.top() - 2 * b1.top()), 1);
    EXPECT_LE(std::abs(b2.right() - (2 * b1.right() + 1)), 1);
    EXPECT_LE(std::abs(b2.bottom() - (2 * b1.bottom() + 1)), 1);
    EXPECT_NEAR(n2, 4 * n1, n1);
  }
}

}  // namespace
}  // namespace qx
