// The tab strip of a card file: tabs with slanted edges on a dithered background,
// the selected one joined to the page edge and drawn in front of the others. The
// tabs hang down from the top edge (tpBottom: the strip sits under the pages) or
// stand on the bottom edge (tpTop: above the pages). A small two-arrow scroller
// appears when the tabs do not fit. Tabs can be measured and drawn by the owner,
// a change of selection can be vetoed, and a caption's accelerator ("&2.Town",
// Alt+2) selects its tab.
//
// The whole strip is painted into an off-screen picture first and then copied to
// the window, so it never flickers while the tabs are laid out.
#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace qx {

class TVornTabSet;

// The width of each tab's slanted edge cell, in pixels.
inline constexpr int kTabEdgeWidth = 9;

// Tab colours for a strip under pages drawn in the palette's window colour: the
// selected tab is the page it opens, the others clearly darker, behind them the
// button colour. Palettes whose base and button colours lie close together (Fusion's
// white and #EFEFEF) would otherwise leave no telling which page is open.
struct TTabColours {
  QColor Selected, Unselected, Background;
};
TTabColours PageTabColours(const QPalette& palette);

enum class TTabStyle { tsStandard, tsOwnerDraw };
enum class TTabPosition {
  tpTop,     // the tabs stand on the bottom edge (the strip lies above the pages)
  tpBottom,  // the tabs hang from the top edge (the strip lies under the pages)
};

// The tab captions, one string per tab. Every change keeps the tab set in step:
// the selection follows inserted and deleted tabs and the strip repaints.
class TTabList {
public:
  explicit TTabList(TVornTabSet& owner) : owner_(owner) {}
  TTabList(const TTabList&) = delete;
  TTabList& operator=(const TTabList&) = delete;

  int Count() const { return int(items_.size()); }
  const QString& operator[](int i) const { return items_.at(i); }
  const QStringList& Strings() const { return items_; }
  int IndexOf(const QString& s) const { return int(items_.indexOf(s)); }

  int Add(const QString& s);
  void Insert(int i, const QString& s);
  // Deleting the selected tab raises the tab set's click notification.
  void Delete(int i);
  void Clear();
  void Set(int i, const QString& s);
  void Exchange(int i, int j);
  // Adds many at once with one repaint.
  void AddStrings(const QStringList& list);

private:
  TVornTabSet& owner_;
  QStringList items_;
};

// The two-arrow scroller of the tab strip. Position stays within Min ... Max; each
// arrow click moves it by Change and raises OnClick.
class TScroller : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 23;
  static constexpr int kHeight = 13;
  static constexpr int kArrowWidth = 12;

  explicit TScroller(QWidget* parent = nullptr);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  int Change() const { return change_; }
  // Min accepts only values below Max, Max only values above Min.
  void SetMin(int v);
  void SetMax(int v);
  // Clamped into Min ... Max; repaints and raises OnClick.
  void SetPosition(int v);
  void SetChange(int v) { change_ = v; }
  std::function<void()> OnClick;

  enum class TArrow { None, Left, Right };
  // The arrow shown pressed (None when none is).
  TArrow Pressed() const { return pressedShown_ ? pressed_ : TArrow::None; }

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  bool CanScroll(TArrow a) const;
  TArrow ArrowAt(int x) const { return x < kArrowWidth ? TArrow::Left : TArrow::Right; }
  void Press(int x);

  int min_ = 0, max_ = 0, position_ = 0, change_ = 1;
  TArrow pressed_ = TArrow::None;
  bool pressedShown_ = false;
};

class TVornTabSet : public QWidget {
  Q_OBJECT
public:
  // One shown tab as the last layout placed it.
  struct TTabPos {
    int Width = 0;      // the caption's width (the tab without its edge cells)
    int Left = 0;       // x of the tab's body
    int LeftEdge = 0;   // the edge type drawn at its left (1 ... 7)
    int RightEdge = 0;  // the edge type drawn at its right; 0 but on the last shown tab
  };

  explicit TVornTabSet(QWidget* parent = nullptr);
  ~TVornTabSet() override;

  // ---- properties
  TTabList& Tabs() { return tabs_; }
  const TTabList& Tabs() const { return tabs_; }
  int TabIndex() const { return tabIndex_; }
  // Asks OnChange; on consent selects v, scrolls it into view, raises OnClick and
  // repaints. A value outside -1 ... count - 1 throws std::out_of_range.
  void SetTabIndex(int v);
  int FirstIndex() const { return firstIndex_; }
  // Values outside 0 ... count - 1 are ignored.
  void SetFirstIndex(int v);
  int VisibleTabs() const { return visibleTabs_; }
  int StartMargin() const { return startMargin_; }
  void SetStartMargin(int v);
  int EndMargin() const { return endMargin_; }
  void SetEndMargin(int v);
  QColor SelectedColor() const { return selectedColor_; }
  void SetSelectedColor(const QColor& c);
  QColor UnselectedColor() const { return unselectedColor_; }
  void SetUnselectedColor(const QColor& c);
  QColor BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(const QColor& c);
  bool DitherBackground() const { return ditherBackground_; }
  void SetDitherBackground(bool v);
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool v);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle s);
  int TabHeight() const { return tabHeight_; }
  // Rebuilds the edge images; on failure the old height comes back and the error
  // passes on.
  void SetTabHeight(int h);
  TTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TTabPosition p);

  // ---- events (an unassigned one is skipped)
  std::function<void(TVornTabSet& sender, int index, int& tabWidth)> OnMeasureTab;
  std::function<void(TVornTabSet& sender, QPainter& canvas, const QRect& r, int index, bool selected)>
      OnDrawTab;
  std::function<void(TVornTabSet& sender, int newTab, bool& allowChange)> OnChange;
  std::function<void()> OnClick;

  // The tab the tab list's changes report to.
  void TabsChanged();
  void SelectedTabDeleted();

  // The accelerator of a typed character (Alt+digit): selects the first tab whose
  // caption marks that character with '&'. True when a caption matched.
  bool DialogChar(QChar ch);

  // ---- what the last paint made (for the owner and for tests)
  const std::vector<TTabPos>& TabPositions() const { return positions_; }
  int EffectiveTabHeight() const { return effectiveTabHeight_; }
  TScroller& Scroller() { return *scroller_; }
  // Paints the strip now into its off-screen picture (as a paint would) and returns it.
  const QImage& PaintNow();
  // Device pixels per pixel of the strip's design: the screen's ratio, unless a ratio
  // was set here (tests, pictures made off screen). 0 gives the screen's back.
  void SetDeviceRatio(double ratio) { ratioOverride_ = ratio; }
  double DeviceRatio() const;

  // The system colours the strip is drawn with.
  QColor BtnShadow() const;
  QColor BtnHighlight() const;
  QColor WindowFrame() const;

protected:
  virtual void DrawTab(QPainter& canvas, const QRect& r, int index, bool selected);
  virtual void MeasureTab(int index, int& tabWidth);

  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  friend class TTabList;
  int Layout(int first, int limit);
  void ScrollSelectedIntoView();
  void BuildEdgeImages();
  void BuildPattern();
  void DrawEdge(QPainter& p, int type, int x, int y);
  void Paint();
  void UpdateShortcuts();

  TTabList tabs_;
  int startMargin_ = 5;
  int endMargin_ = 5;
  int tabIndex_ = -1;
  int firstIndex_ = 0;
  int visibleTabs_ = 0;
  QColor selectedColor_;
  QColor unselectedColor_;
  QColor backgroundColor_;
  bool ditherBackground_ = true;
  bool autoScroll_ = true;
  TTabStyle style_ = TTabStyle::tsStandard;
  int tabHeight_ = 16;
  TTabPosition tabPosition_ = TTabPosition::tpBottom;
  QImage edges_[4];
  double ratioOverride_ = 0;
  double edgeRatio_ = 1;  // the ratio edges_ were built at
  QImage picture_;
  QImage pattern_;
  std::vector<TTabPos> positions_;
  int effectiveTabHeight_ = 20;
  TScroller* scroller_ = nullptr;
  bool fixPosition_ = false;
  std::vector<int> shortcutIds_;
};

}  // namespace qx
