/*
 * Lays out, draws and scrolls a row of slanted tabs and turns presses and Alt accelerators into a
 * selection. TTabList holds the captions, corrects the owner's indices after an edit and has it
 * renew its shortcuts and repaint. Paint asks Layout which tabs fit from firstIndex_ on and
 * composes them in picture_ from ready-made edge images; the mouse handler then tests against the
 * same positions_, so a press is judged by the last painting. SetTabIndex asks OnChange, scrolls
 * the tab into view and raises OnClick, while the TScroller arrows move firstIndex_ and leave the
 * selection alone.
 */
#include "tabs/tab_set.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QShortcutEvent>

#include "platform/canvas.h"

namespace qx {

namespace {

// The mask colour of the edge images: what is left of it after drawing is see-through.
const QColor kMaskColour(128, 128, 0);

// The character a caption marks with '&' (null when it has none).
QChar AcceleratorOf(const QString& caption) {
  // Stops one short of the end, so a trailing '&' marks nothing. In "R&&D &Map" the doubled pair
  // is stepped over and the result is 'M'.
  for (int i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return caption[i + 1];
  }
  return {};
}

// The caption as shown: "&&" stands for one '&', a single '&' only marks the accelerator.
QString ShownText(const QString& caption) {
  // "R&&D &Map" becomes "R&D Map"; a lone '&' at the very end is kept. Layout measures this text,
  // since drawing does not show the markers either.
  QString out;
  out.reserve(caption.size());
  for (int i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
      ++i;
    }
    out += caption[i];
  }
  return out;
}

struct TCell {
  TCanvas& canvas;
  void Polygon(const QColor& c, std::initializer_list<TPoint> pts) {
    canvas.SetPenColor(FromQColor(c));
    canvas.SetPenStyle(psSolid);
    canvas.SetBrushColor(FromQColor(c));
    canvas.Polygon(pts.begin(), int(pts.size()));
  }
  void Polyline(const QColor& c, std::initializer_list<TPoint> pts) {
    canvas.SetPenColor(FromQColor(c));
    canvas.SetPenStyle(psSolid);
    canvas.Polyline(pts.begin(), int(pts.size()));
  }
};

TPoint P(int x, int y) { return TPoint{std::int16_t(x), std::int16_t(y)}; }

}  // namespace

// ---------------------------------------------------------------- TTabList

int TTabList::Add(const QString& s) {
  items_.append(s);
  owner_.TabsChanged();
  return Count() - 1;
}

void TTabList::Insert(int i, const QString& s) {
  i = std::clamp(i, 0, Count());
  items_.insert(i, s);
  // The selection follows its caption: with tab 1 selected, an insertion at 0 makes it 2. No click
  // is raised, as the same tab stays selected.
  if (owner_.tabIndex_ >= i && owner_.tabIndex_ >= 0) ++owner_.tabIndex_;
  owner_.TabsChanged();
}

void TTabList::Delete(int i) {
  if (i < 0 || i >= Count()) throw std::out_of_range("tab index " + std::to_string(i) + " out of bounds");
  const bool wasSelected = i == owner_.tabIndex_;
  items_.removeAt(i);
  if (owner_.tabIndex_ > Count() - 1) owner_.tabIndex_ = Count() - 1;
  if (owner_.firstIndex_ > std::max(0, Count() - 1)) owner_.firstIndex_ = std::max(0, Count() - 1);
  owner_.TabsChanged();
  // Comes last, so that the click handler finds the list and both indices already settled;
  // OnChange is not asked, as the tab is gone.
  if (wasSelected) owner_.SelectedTabDeleted();
}

void TTabList::Clear() {
  items_.clear();
  owner_.tabIndex_ = -1;
  owner_.firstIndex_ = 0;
  owner_.TabsChanged();
}

void TTabList::Set(int i, const QString& s) {
  if (i < 0 || i >= Count()) throw std::out_of_range("tab index " + std::to_string(i) + " out of bounds");
  items_[i] = s;
  owner_.TabsChanged();
}

void TTabList::Exchange(int i, int j) {
  if (i < 0 || i >= Count() || j < 0 || j >= Count()) throw std::out_of_range("tab index out of bounds");
  // The selected number stays as it is, so a selection on i or j passes to the other caption; a
  // caller that wants it to follow must set it, as the notebook's Move does.
  items_.swapItemsAt(i, j);
  owner_.TabsChanged();
}

void TTabList::AddStrings(const QStringList& list) {
  owner_.setUpdatesEnabled(false);
  items_.append(list);
  owner_.setUpdatesEnabled(true);
  owner_.TabsChanged();
}

// ---------------------------------------------------------------- TScroller

TScroller::TScroller(QWidget* parent) : QWidget(parent) {
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

void TScroller::SetMin(int v) {
  if (v < max_) min_ = v;
  update();
}

void TScroller::SetMax(int v) {
  if (v > min_) max_ = v;
  update();
}

void TScroller::SetPosition(int v) {
  position_ = std::clamp(v, min_, std::max(min_, max_));
  update();
  if (OnClick) OnClick();
}

bool TScroller::CanScroll(TArrow a) const {
  if (a == TArrow::Left) return position_ > min_;
  if (a == TArrow::Right) return position_ < max_;
  return false;
}

void TScroller::Press(int x) {
  const TArrow a = ArrowAt(x);
  if (!CanScroll(a)) return;
  pressed_ = a;
  pressedShown_ = true;
  // With the mouse grabbed, the release arrives even when it happens outside the widget; without
  // that the arrow could stay sunk.
  grabMouse();
  update();
}

void TScroller::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Press(e->position().toPoint().x());
}

// Qt reports the second press of a fast pair as a double click; counting it as a press lets rapid
// clicking scroll one step each time.
void TScroller::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void TScroller::mouseMoveEvent(QMouseEvent* e) {
  if (pressed_ == TArrow::None) return;
  const QPoint p = e->position().toPoint();
  const bool inside = rect().contains(p) && ArrowAt(p.x()) == pressed_;
  if (inside != pressedShown_) {
    pressedShown_ = inside;
    update();
  }
}

void TScroller::mouseReleaseEvent(QMouseEvent* e) {
  if (pressed_ == TArrow::None || e->button() != Qt::LeftButton) return;
  releaseMouse();
  const TArrow a = pressed_;
  const bool shown = pressedShown_;
  // The arrow is reset before SetPosition, whose click can run other code. A release away from the
  // arrow scrolls nothing, and a step past the range is clamped.
  pressed_ = TArrow::None;
  pressedShown_ = false;
  update();
  if (shown) SetPosition(a == TArrow::Left ? position_ - change_ : position_ + change_);
}

void TScroller::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  auto arrow = [&](int left, bool pointsLeft) {
    const TArrow a = pointsLeft ? TArrow::Left : TArrow::Right;
    const bool down = Pressed() == a;
    const bool enabled = CanScroll(a);
    const QRect r(left, 0, kArrowWidth, kHeight);
    p.fillRect(r, pal.color(QPalette::Button));
    // A raised button, sunk while pressed.
    p.setPen(down ? pal.color(QPalette::Dark) : pal.color(QPalette::Light));
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(down ? pal.color(QPalette::Light) : pal.color(QPalette::Shadow));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    const int shift = down ? 1 : 0;
    const int cx = left + kArrowWidth / 2 + shift - (pointsLeft ? 1 : 0), cy = kHeight / 2 + shift;
    QPolygon tri;
    if (pointsLeft)
      tri << QPoint(cx - 2, cy) << QPoint(cx + 1, cy - 3) << QPoint(cx + 1, cy + 3);
    else
      tri << QPoint(cx + 2, cy) << QPoint(cx - 1, cy - 3) << QPoint(cx - 1, cy + 3);
    if (!enabled) {
      p.setPen(pal.color(QPalette::Light));
      p.setBrush(pal.color(QPalette::Light));
      p.drawPolygon(tri.translated(1, 1));
    }
    const QColor c = enabled ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Dark);
    p.setPen(c);
    p.setBrush(c);
    p.drawPolygon(tri);
  };
  arrow(0, true);
  // Starts on the last column of the left button, so the two share one border line.
  arrow(kArrowWidth - 1, false);
}

// ---------------------------------------------------------------- TVornTabSet

TVornTabSet::TVornTabSet(QWidget* parent) : QWidget(parent), tabs_(*this) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  resize(185, 21);
  QFont f(ResolveFontFamily("MS Sans Serif"));
  f.setPointSize(8);
  setFont(f);
  selectedColor_ = palette().color(QPalette::Button);
  unselectedColor_ = palette().color(QPalette::Base);
  backgroundColor_ = palette().color(QPalette::Button);
  scroller_ = new TScroller(this);
  scroller_->move(0, 3);
  scroller_->hide();
  scroller_->OnClick = [this] { SetFirstIndex(scroller_->Position()); };
  BuildEdgeImages();
  BuildPattern();
}

TVornTabSet::~TVornTabSet() = default;

QColor TVornTabSet::BtnShadow() const { return palette().color(QPalette::Dark); }
QColor TVornTabSet::BtnHighlight() const { return palette().color(QPalette::Light); }
QColor TVornTabSet::WindowFrame() const { return palette().color(QPalette::Shadow); }

void TVornTabSet::TabsChanged() {
  UpdateShortcuts();
  update();
}

void TVornTabSet::SelectedTabDeleted() {
  if (OnClick) OnClick();
}

void TVornTabSet::SetTabIndex(int v) {
  if (v == tabIndex_) return;
  if (v < -1 || v >= tabs_.Count())
    throw std::out_of_range("tab index " + std::to_string(v) + " out of bounds");
  bool allow = true;
  // A refusal leaves the index and the scroll position unchanged and raises no click. On consent
  // the index is set before OnClick, because handlers read it back.
  if (OnChange) OnChange(*this, v, allow);
  if (!allow) return;
  tabIndex_ = v;
  ScrollSelectedIntoView();
  if (OnClick) OnClick();
  update();
}

void TVornTabSet::SetFirstIndex(int v) {
  if (v < 0 || v >= tabs_.Count()) return;
  firstIndex_ = v;
  update();
}

void TVornTabSet::SetStartMargin(int v) {
  startMargin_ = v;
  update();
}

void TVornTabSet::SetEndMargin(int v) {
  endMargin_ = v;
  update();
}

void TVornTabSet::SetSelectedColor(const QColor& c) {
  if (c == selectedColor_) return;
  selectedColor_ = c;
  BuildEdgeImages();
  update();
}

void TVornTabSet::SetUnselectedColor(const QColor& c) {
  if (c == unselectedColor_) return;
  unselectedColor_ = c;
  BuildEdgeImages();
  update();
}

void TVornTabSet::SetBackgroundColor(const QColor& c) {
  if (c == backgroundColor_) return;
  backgroundColor_ = c;
  // The edge images need no rebuilding, since the strip shows through their transparent parts.
  BuildPattern();
  update();
}

void TVornTabSet::SetDitherBackground(bool v) {
  if (v == ditherBackground_) return;
  ditherBackground_ = v;
  BuildPattern();
  update();
}

void TVornTabSet::SetAutoScroll(bool v) {
  if (v == autoScroll_) return;
  autoScroll_ = v;
  scroller_->hide();
  update();
}

void TVornTabSet::SetStyle(TTabStyle s) {
  if (s == style_) return;
  style_ = s;
  BuildEdgeImages();
  update();
}

void TVornTabSet::SetTabHeight(int h) {
  if (h == tabHeight_) return;
  const int old = tabHeight_;
  // BuildEdgeImages reads tabHeight_, so the new height goes in first; if it is refused, the old
  // one is put back and its images are made again before the error goes on.
  tabHeight_ = h;
  try {
    BuildEdgeImages();
  } catch (...) {
    tabHeight_ = old;
    BuildEdgeImages();
    throw;
  }
  update();
}

void TVornTabSet::SetTabPosition(TTabPosition p) {
  if (p == tabPosition_) return;
  tabPosition_ = p;
  BuildEdgeImages();
  update();
}

void TVornTabSet::DrawTab(QPainter& canvas, const QRect& r, int index, bool selected) {
  if (OnDrawTab) OnDrawTab(*this, canvas, r, index, selected);
}

void TVornTabSet::MeasureTab(int index, int& tabWidth) {
  if (OnMeasureTab) OnMeasureTab(*this, index, tabWidth);
}

// ---- layout

int TVornTabSet::Layout(int first, int limit) {
  positions_.clear();
  const QFontMetrics metrics(font());
  // Each tab needs its width plus one edge, and the slanted edge to its right must fit too. With a
  // start margin of 5, edges of, say, 9 and widths of 40 and 30, the tabs start at 14 and 63 and a
  // limit of 102 is just enough. The first tab that does not fit ends the row.
  int x = startMargin_ + kTabEdgeWidth;
  for (int i = std::max(0, first); i < tabs_.Count(); ++i) {
    int w = metrics.horizontalAdvance(ShownText(tabs_[i]));
    if (style_ == TTabStyle::tsOwnerDraw) MeasureTab(i, w);
    if (x + w + kTabEdgeWidth > limit) break;
    positions_.push_back(TTabPos{w, x, 0, 0});
    x += w + kTabEdgeWidth;
  }
  return int(positions_.size());
}

void TVornTabSet::ScrollSelectedIntoView() {
  if (tabs_.Count() == 0 || tabIndex_ < 0) return;
  // visibleTabs_ comes from the last painting: with firstIndex_ 2 and 3 tabs visible, 2 to 4 are
  // in view, and only a selection outside that range moves the row.
  if (tabIndex_ > firstIndex_ + visibleTabs_ - 1) {
    int available = width() - endMargin_;
    if (autoScroll_ && visibleTabs_ < tabs_.Count() - 1) available -= TScroller::kWidth + 4;
    const QFontMetrics metrics(font());
    int i = tabIndex_;
    int x = available;
    // Walks back from the selected tab, taking room from the right until the start margin is
    // reached; i stops on the first tab that no longer fits. With 200 pixels available, a margin
    // of 5, edges of, say, 9 and tabs 50 wide, x runs 141, 82, 23, -36: from tab 5 the walk stops
    // at 2 and firstIndex_ becomes 3.
    while (i >= 0) {
      int w = metrics.horizontalAdvance(ShownText(tabs_[i]));
      if (style_ == TTabStyle::tsOwnerDraw) MeasureTab(i, w);
      x -= w + kTabEdgeWidth;
      if (x < startMargin_ + kTabEdgeWidth) break;
      --i;
    }
    // The selected tab is shown even when it alone does not fit.
    firstIndex_ = std::min(i + 1, tabIndex_);
  } else if (tabIndex_ < firstIndex_) {
    firstIndex_ = tabIndex_;
  }
}

void TVornTabSet::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (tabs_.Count() >= 2) {
    // Layout overwrites positions_, which the mouse handler still needs for what is on the screen,
    // so this trial keeps a copy.
    const std::vector<TTabPos> saved = positions_;
    const int fit = Layout(0, width() - endMargin_);
    positions_ = saved;
    // A wider strip is filled from the right: if 4 of 6 tabs fit, the row starts at 2, and at 0
    // when all fit. fixPosition_ then has the next Paint bring the selected tab back into view.
    if (fit > visibleTabs_ || fit == tabs_.Count()) firstIndex_ = tabs_.Count() - fit;
  }
  fixPosition_ = true;
  update();
}

// Tries the palette's Mid for the other tabs, then a darker page colour, then a lighter one, each
// only when the one before is too close to the page. Where Mid fails, a grey page of 100 darkens
// to 74, still too near, and so is doubled to 200. Black stays black both ways, so the last step
// gives a grey of 48.
TTabColours PageTabColours(const QPalette& palette) {
  // The contrast of the original's white against button grey.
  constexpr int kLevels = 48;
  const QColor page = palette.color(QPalette::Window);
  QColor other = palette.color(QPalette::Mid);
  if (page.lightness() - other.lightness() < kLevels) other = page.darker(135);
  // A dark page has little room below it: the others stand out lighter instead.
  if (page.lightness() - other.lightness() < kLevels) other = page.lighter(200);
  if (std::abs(page.lightness() - other.lightness()) < kLevels)
    other = page.lightness() < 128
                ? QColor(page.lightness() + kLevels, page.lightness() + kLevels, page.lightness() + kLevels)
                : QColor(Qt::gray);
  return {page, other, palette.color(QPalette::Button)};
}

// ---- pictures

void TVornTabSet::BuildPattern() {
  pattern_ = QImage(8, 8, QImage::Format_RGB32);
  pattern_.fill(backgroundColor_);
  // Without dithering the tile stays plain. With it, the pixels whose x and y are both even or
  // both odd turn white, a checkerboard that mixes the colour half and half with white.
  if (!ditherBackground_) return;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x % 2) == (y % 2)) pattern_.setPixel(x, y, qRgb(255, 255, 255));
}

// Makes four cells: 0 and 1 are the left slopes of a selected and an unselected tab, 2 and 3 their
// right slopes. The height is checked before anything is touched, so a refused one leaves the old
// images whole.
void TVornTabSet::BuildEdgeImages() {
  const int t = tabHeight_;
  if (t < 1 || t > 1000) throw std::invalid_argument("tab height " + std::to_string(t) + " out of range");
  const int h = t - 1;
  const bool bottom = tabPosition_ == TTabPosition::tpBottom;
  const QColor shadow = BtnShadow(), light = BtnHighlight(), frame = WindowFrame();
  const QColor& sel = selectedColor_;
  const QColor& unsel = unselectedColor_;
  // At a ratio above 1 the cell has that many device pixels per design pixel: the
  // painter scales the figures and the canvas widens the thin pen to match.
  const double r = edgeRatio_ = DeviceRatio();
  for (int n = 0; n < 4; ++n) {
    QImage cell(int(std::lround(kTabEdgeWidth * r)), int(std::lround(t * r)), QImage::Format_ARGB32);
    cell.setDevicePixelRatio(r);
    cell.fill(kMaskColour);
    {
      // The canvas lives only in this block, so it is gone before the pixels below are rewritten.
      // Within a case, later figures cover earlier ones, so their order matters.
      TCanvas canvas;
      canvas.SetDeviceScale(r);
      canvas.Begin(&cell);
      TCell c{canvas};
      switch (n) {
        case 0:
          if (bottom) {
            c.Polygon(sel, {P(3, 0), P(8, h), P(9, h), P(9, 0), P(3, 0)});
            c.Polyline(shadow, {P(0, 0), P(4, 0)});
            c.Polyline(light, {P(4, 1), P(9, h + 1)});
            c.Polyline(frame, {P(0, 1), P(3, 1), P(8, h), P(9, h)});
          } else {
            c.Polygon(sel, {P(0, h), P(8, 0), P(9, 0), P(9, h), P(0, h)});
            c.Polyline(frame, {P(0, h - 1), P(7, 0), P(9, 0)});
            c.Polyline(light, {P(1, h), P(8, 0)});
          }
          break;
        case 1:
          if (bottom) {
            c.Polyline(shadow, {P(0, 0), P(10, 0)});
            c.Polygon(unsel, {P(3, 1), P(8, h), P(9, h), P(9, 1), P(3, 1)});
            c.Polyline(frame, {P(0, 1), P(10, 1), P(3, 1), P(8, h), P(9, h)});
          } else {
            c.Polyline(light, {P(0, h), P(10, h)});
            c.Polygon(unsel, {P(0, h - 1), P(8, 0), P(9, 0), P(9, h - 1), P(0, h - 1)});
            c.Polyline(frame, {P(0, h - 1), P(10, h - 1), P(0, h - 1), P(7, 0), P(9, 0)});
          }
          break;
        case 2:
          if (bottom) {
            c.Polygon(sel, {P(6, 1), P(2, h), P(0, h), P(0, 0), P(10, 0)});
            c.Polyline(shadow, {P(6, 0), P(10, 0), P(6, 1), P(1, h), P(0, h - 2)});
            c.Polyline(frame, {P(9, 1), P(7, 1), P(2, h), P(-1, h)});
          } else {
            c.Polygon(sel, {P(6, h - 1), P(2, 0), P(0, 0), P(0, h), P(10, h)});
            c.Polyline(shadow, {P(6, h - 1), P(10, h - 1), P(6, h - 1), P(1, 0), P(0, 2)});
            c.Polyline(frame, {P(9, h - 1), P(7, h - 1), P(2, 0), P(-1, 0)});
          }
          break;
        default:
          if (bottom) {
            c.Polyline(shadow, {P(-1, 0), P(10, 0)});
            c.Polygon(unsel, {P(6, 1), P(1, h), P(0, h), P(0, 1), P(6, 1)});
            c.Polyline(shadow, {P(-1, 0), P(10, 0)});
            c.Polyline(frame, {P(0, 1), P(10, 1), P(7, 1), P(2, h), P(-1, h)});
          } else {
            c.Polyline(light, {P(0, h - 1), P(10, h - 1)});
            c.Polygon(unsel, {P(6, h - 1), P(2, 0), P(0, 0), P(0, h - 1), P(10, h - 1)});
            c.Polyline(frame, {P(0, h - 1), P(9, h - 1), P(7, h - 1), P(2, 0), P(-1, 0)});
          }
          break;
      }
    }
    // What is still the mask colour shows the strip behind the edge.
    const QRgb mask = kMaskColour.rgb();
    for (int y = 0; y < cell.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
      for (int x = 0; x < cell.width(); ++x)
        if ((line[x] & 0xFFFFFF) == (mask & 0xFFFFFF)) line[x] = 0;
    }
    edges_[n] = cell;
  }
  // Changes only after all four cells are ready, so painting and hit testing keep to the height of
  // the images in use.
  effectiveTabHeight_ = t;
}

void TVornTabSet::DrawEdge(QPainter& p, int type, int x, int y) {
  auto image = [&](int n) { p.drawImage(x, y, edges_[n]); };
  // Types 5 to 7 lie between two neighbours and draw two slopes, the later one in front. In 5 and
  // 6 that is the selected tab's, so it stands before its neighbours; in 7 it is the left tab's.
  switch (type) {
    case 1: image(0); break;
    case 2: image(1); break;
    case 3: image(2); break;
    case 4: image(3); break;
    case 5:
      image(3);
      image(0);
      break;
    case 6:
      image(1);
      image(2);
      break;
    case 7:
      image(1);
      image(3);
      break;
    default: break;
  }
}

void TVornTabSet::Paint() {
  const int t = effectiveTabHeight_;
  const bool bottom = tabPosition_ == TTabPosition::tpBottom;
  const int w = std::max(1, width());
  int hgt = std::max(1, height());
  if (bottom && hgt < t + 5) hgt = t + 5;
  // Drawn in device pixels, like the map: captions and edges stay sharp at ratio 2.
  const double ratio = DeviceRatio();
  if (ratio != edgeRatio_) BuildEdgeImages();
  const QSize device(int(std::lround(w * ratio)), int(std::lround(hgt * ratio)));
  if (picture_.size() != device || picture_.devicePixelRatio() != ratio) {
    picture_ = QImage(device, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(ratio);
  }

  int limit = w - endMargin_;
  scroller_->move(w - TScroller::kWidth - 2, 3);
  visibleTabs_ = Layout(firstIndex_, limit);
  // The count runs from firstIndex_, so a scrolled row keeps its arrows even when the remaining
  // tabs all fit; without them there would be no arrow to scroll back with.
  if (autoScroll_ && visibleTabs_ < tabs_.Count()) {
    limit -= TScroller::kWidth - 4;
    visibleTabs_ = Layout(firstIndex_, limit);
    scroller_->show();
  } else {
    scroller_->hide();
  }
  if (fixPosition_) {
    // Needs visibleTabs_ from the layout above and may move firstIndex_, hence the second layout
    // after it.
    ScrollSelectedIntoView();
    visibleTabs_ = Layout(firstIndex_, limit);
    fixPosition_ = false;
  }
  if (scroller_->isVisibleTo(this)) {
    // Set after the selected tab was scrolled into view, so that the arrows show what
    // the strip shows; without the click notification, since painting only shows it.
    scroller_->SetMin(0);
    scroller_->SetMax(tabs_.Count() - visibleTabs_);
    const auto click = std::move(scroller_->OnClick);
    // Left in place, the callback would reach SetFirstIndex, whose update() asks for another
    // painting from within this one.
    scroller_->OnClick = nullptr;
    scroller_->SetPosition(firstIndex_);
    scroller_->OnClick = click;
  }

  QPainter p(&picture_);
  p.fillRect(picture_.rect(), QBrush(pattern_));
  const QColor shadow = BtnShadow(), light = BtnHighlight(), frame = WindowFrame();
  auto row = [&](int x1, int x2, int y, const QColor& c) {
    if (x2 > x1) p.fillRect(QRect(x1, y, x2 - x1, 1), c);
  };
  if (bottom) {
    row(0, w, 0, shadow);
    row(0, w, 1, frame);
  } else {
    row(0, w, hgt - 1, light);
    row(0, w, hgt - 2, frame);
  }
  p.setFont(font());
  const int y0 = bottom ? 0 : hgt - t;
  for (int i = 0; i < visibleTabs_; ++i) {
    TTabPos& pos = positions_[std::size_t(i)];
    const int n = firstIndex_ + i;
    const bool selected = n == tabIndex_;
    const bool previousSelected = n - 1 == tabIndex_;
    // With three tabs and the middle one selected, the left edges are 2, 5 and 6 and the row ends
    // with edge 4. The first place is tested on its own, because a selected tab scrolled out to
    // the left has no slope to show.
    if (i == 0)
      pos.LeftEdge = selected ? 1 : 2;
    else
      pos.LeftEdge = previousSelected ? 6 : selected ? 5 : 7;
    const bool last = i == visibleTabs_ - 1;
    pos.RightEdge = last ? (selected ? 3 : 4) : 0;
    DrawEdge(p, pos.LeftEdge, pos.Left - kTabEdgeWidth, y0);
    const QRect r(pos.Left, y0, pos.Width, t);
    p.fillRect(r, selected ? selectedColor_ : unselectedColor_);
    if (style_ == TTabStyle::tsOwnerDraw) {
      DrawTab(p, r, n, selected);
    } else {
      p.setPen(palette().color(QPalette::ButtonText));
      p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, tabs_[n]);
    }
    if (last) DrawEdge(p, pos.RightEdge, pos.Left + pos.Width, y0);
    const int x1 = pos.Left, x2 = pos.Left + pos.Width;
    if (bottom) {
      row(x1, x2, t - 1, frame);
      // The fill above has covered the strip's base lines. Unselected tabs get them back and the
      // selected one does not, so it runs into the page without a border.
      if (selected) {
        row(x1, x2, t - 2, shadow);
      } else {
        row(x1, x2, 1, frame);
        row(x1, x2 + 1, 0, shadow);
      }
    } else {
      row(x1, x2, hgt - t - 1, frame);
      if (selected) {
        row(x1, x2, hgt - t, light);
      } else {
        row(x1, x2, hgt - 2, frame);
        row(x1, x2 + 1, hgt - 1, light);
      }
    }
  }
}

double TVornTabSet::DeviceRatio() const {
  if (ratioOverride_ > 0) return ratioOverride_;
  const double r = devicePixelRatioF();
  return r > 0 ? r : 1;
}

const QImage& TVornTabSet::PaintNow() {
  Paint();
  return picture_;
}

void TVornTabSet::paintEvent(QPaintEvent*) {
  Paint();
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

// ---- input

void TVornTabSet::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(e);
    return;
  }
  const QPoint pt = e->position().toPoint();
  const int t = effectiveTabHeight_;
  const bool bottom = tabPosition_ == TTabPosition::tpBottom;
  if (bottom ? pt.y() > t : pt.y() < height() - t) return;
  // A press on part of the slope still counts: for a tab at 14 that is 40 wide, a tolerance of 4
  // accepts 10 to 58.
  const int tolerance = (bottom ? pt.y() < tabHeight_ / 2 : pt.y() < (height() - tabHeight_) / 2) ? 3 : 4;
  for (int i = 0; i < int(positions_.size()); ++i) {
    const TTabPos& pos = positions_[std::size_t(i)];
    if (pt.x() >= pos.Left - tolerance && pt.x() <= pos.Left + pos.Width + tolerance) {
      SetTabIndex(firstIndex_ + i);
      return;
    }
  }
}

bool TVornTabSet::DialogChar(QChar ch) {
  for (int i = 0; i < tabs_.Count(); ++i) {
    const QChar a = AcceleratorOf(tabs_[i]);
    if (a.isNull() || a.toUpper() != ch.toUpper()) continue;
    // The first caption with the letter wins, in either case. The key counts as handled even when
    // that tab is already selected or OnChange refuses it.
    if (i != tabIndex_) SetTabIndex(i);
    return true;
  }
  return false;
}

void TVornTabSet::UpdateShortcuts() {
  // The old ids are all released first, because an edit may change any letter; event() takes just
  // the ids listed here for its own.
  for (int id : shortcutIds_) releaseShortcut(id);
  shortcutIds_.clear();
  for (int i = 0; i < tabs_.Count(); ++i) {
    const QChar a = AcceleratorOf(tabs_[i]);
    if (a.isNull()) continue;
    shortcutIds_.push_back(
        grabShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(a.toUpper().unicode())))));
  }
}

bool TVornTabSet::event(QEvent* e) {
  if (e->type() == QEvent::Shortcut) {
    auto* s = static_cast<QShortcutEvent*>(e);
    if (std::find(shortcutIds_.begin(), shortcutIds_.end(), s->shortcutId()) != shortcutIds_.end()) {
      // The portable text of the key reads like "Alt+M", so its last character is the accelerator;
      // the letter, not the id, finds the tab.
      const QString keys = s->key().toString(QKeySequence::PortableText);
      if (!keys.isEmpty()) DialogChar(keys.back());
      return true;
    }
  }
  return QWidget::event(e);
}

void TVornTabSet::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) {
    BuildEdgeImages();
    update();
  } else if (e->type() == QEvent::PaletteChange) {
    // The border colours are read from the palette while the cells are drawn; the tab colours set
    // earlier are kept.
    BuildEdgeImages();
    BuildPattern();
    update();
  }
  QWidget::changeEvent(e);
}

}  // namespace qx
