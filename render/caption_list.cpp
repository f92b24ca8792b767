#include "render/caption_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <tuple>

#include "platform/font_faces.h"
#include "render/caption_log.h"

namespace qx {

namespace {

// Right and Bottom are exclusive: a box ending at 10 does not meet one starting at 10.
bool Meet(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TRect Shifted(const TRect& r, int dx, int dy) {
  return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Sets canvas up to draw c, so that its extent can be measured.
void SetUp(TCanvas& canvas, const TCaption& c) {
  canvas.SetTextColor(c.TextColor);
  canvas.SetBrushStyle(bsClear);
  c.SetOn(canvas);
}

// Where a movable caption of a w x h box may go, as shifts of its point, the place it
// was given first: below the point, above it, beside it, at the four corners, then a
// line further below or above.
std::vector<std::pair<int, int>> Shifts(int w, int h) {
  // For a 100 x 20 box side is 50 + 5 + 2 = 57 and line is 22, so the second try is (0, -22) and
  // the third (57, -10).
  const int side = w / 2 + h / 4 + TCaptionRoom::kGap;
  const int line = h + TCaptionRoom::kGap;  // a line away, clear of what stands there
  return {{0, 0},         {0, -line},    {side, -h / 2}, {-side, -h / 2}, {side, h / 4},
          {-side, h / 4}, {side, -line}, {-side, -line}, {0, line},       {0, -2 * line}};
}

// The turned room of the text canvas would draw at (x, y), as CaptionBox turns its box.
TRoomBox TurnedRoomOn(TCanvas& canvas, int x, int y, const std::string& text, bool utf8) {
  const QSize extent = CaptionTextExtent(canvas, text, utf8);
  const QFont font = canvas.CurrentFont();
  const int ascent = TFontFaces::Ascent(font, canvas.FontMetrics(), canvas.Device());
  const int height = ascent + TFontFaces::Descent(font, canvas.FontMetrics(), canvas.Device());
  const int width = extent.width();
  const unsigned align = canvas.TextAlign();
  double left = 0, top = 0;
  switch (align & 6) {
    case TA_CENTER: left = -(width / 2); break;
    case TA_RIGHT: left = -width; break;
    default: break;
  }
  switch (align & 24) {
    case TA_BASELINE: top = -ascent; break;
    case TA_BOTTOM: top = -height; break;
    default: break;
  }
  const int turn = ((canvas.Escapement() % 3600) + 3600) % 3600;
  const double a = turn / 10.0 * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double u = left + width / 2.0, v = top + height / 2.0;
  return TRoomBox{x + u * c + v * s, y - u * s + v * c, width / 2.0, height / 2.0, c, s};
}

// The room caption c takes where it was added, and the upright box around all of it
// (nothing when it has no extent). A turned name claims the room of its letters, not the
// upright box around them; a name bent along its line, the room of each letter.
std::vector<TRoomBox> RoomOf(TCanvas& canvas, const TCaption& c, TRect& box) {
  std::vector<TRoomBox> room;
  if (c.Letters.empty()) {
    box = CaptionBoxOn(canvas, c.Column, c.Row, c.Text, c.Utf8);
    if (box.IsEmpty()) return room;
    if (c.Shield)
      box = TRect{box.Left - kShieldPadding, box.Top - kShieldPadding, box.Right + kShieldPadding,
                  box.Bottom + kShieldPadding};
    room.push_back(!c.TurnedRoom || c.Escapement % 3600 == 0
                       ? TRoomBox::Upright(box)
                       : TurnedRoomOn(canvas, c.Column, c.Row, c.Text, c.Utf8));
    return room;
  }
  for (const TCaptionLetter& l : c.Letters) {
    canvas.SetEscapement(l.Escapement);
    const TRect b = CaptionBoxOn(canvas, l.X, l.Y, l.Text, c.Utf8);
    if (b.IsEmpty()) continue;
    box = room.empty() ? b
                       : TRect{std::min(box.Left, b.Left), std::min(box.Top, b.Top),
                               std::max(box.Right, b.Right), std::max(box.Bottom, b.Bottom)};
    room.push_back(TurnedRoomOn(canvas, l.X, l.Y, l.Text, c.Utf8));
  }
  canvas.SetEscapement(c.Escapement);
  return room;
}

// Whether a and b, the first widened by gap on every side, overlap: the two boxes are
// apart when their shadows on one of their four sides' directions are.
bool Overlap(const TRoomBox& a, const TRoomBox& b, int gap) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double ahw = a.HalfWidth + gap, ahh = a.HalfHeight + gap;
  const double axes[4][2] = {{a.Cos, -a.Sin}, {a.Sin, a.Cos}, {b.Cos, -b.Sin}, {b.Sin, b.Cos}};
  for (const auto& n : axes) {
    const double ra =
        ahw * std::abs(a.Cos * n[0] - a.Sin * n[1]) + ahh * std::abs(a.Sin * n[0] + a.Cos * n[1]);
    const double rb = b.HalfWidth * std::abs(b.Cos * n[0] - b.Sin * n[1]) +
                      b.HalfHeight * std::abs(b.Sin * n[0] + b.Cos * n[1]);
    // A rounding error must not part two upright boxes that touch.
    if (std::abs(dx * n[0] + dy * n[1]) >= ra + rb - 1e-9) return false;
  }
  return true;
}

}  // namespace

TRoomBox TRoomBox::Upright(const TRect& r) {
  return TRoomBox{
      (r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0, r.Width() / 2.0, r.Height() / 2.0, 1, 0};
}

TRect TRoomBox::Bounds() const {
  const double w = HalfWidth * std::abs(Cos) + HalfHeight * std::abs(Sin);
  const double h = HalfWidth * std::abs(Sin) + HalfHeight * std::abs(Cos);
  return TRect{int(std::floor(X - w + 1e-9)), int(std::floor(Y - h + 1e-9)), int(std::ceil(X + w - 1e-9)),
               int(std::ceil(Y + h - 1e-9))};
}

template <typename F>
void TCaptionRoom::ForCells(const TRect& box, F&& f) {
  // Rounds down below zero too: -1 gives cell -1 and -65 gives -2, where plain division would put
  // -1 into cell 0.
  auto cell = [](int v) { return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell); };
  const int x0 = cell(box.Left), x1 = cell(box.Right - 1);
  const int y0 = cell(box.Top), y1 = cell(box.Bottom - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) f((std::int64_t(y) << 32) ^ std::uint32_t(x));
}

bool TCaptionRoom::Free(const TRoomBox& box, int gap) const {
  const TRect b = box.Bounds();
  const TRect wide{b.Left - gap, b.Top - gap, b.Right + gap, b.Bottom + gap};
  bool free = true;
  ForCells(wide, [&](std::int64_t key) {
    if (!free) return;
    auto it = cells_.find(key);
    if (it == cells_.end()) return;
    for (std::size_t i : it->second)
      if (Overlap(box, boxes_[i], gap)) {
        free = false;
        return;
      }
  });
  return free;
}

void TCaptionRoom::Take(const TRoomBox& box) {
  if (!(box.HalfWidth > 0) || !(box.HalfHeight > 0)) return;
  const std::size_t i = boxes_.size();
  boxes_.push_back(box);
  ForCells(box.Bounds(), [&](std::int64_t key) { cells_[key].push_back(i); });
}

TCaption& TCaptionList::Add(const TCanvas& canvas, int column, int row, std::string text) {
  TCaption c;
  c.Text = std::move(text);
  c.TakeFrom(canvas);
  c.TextColor = canvas.TextColor();
  c.Column = column;
  c.Row = row;
  c.Gap = lettering_.Gap;
  c.HaloPixels = lettering_.HaloPixels;
  c.HaloColor = lettering_.HaloColor;
  c.TurnedRoom = lettering_.TurnedRoom;
  captions_.push_back(std::move(c));
  return captions_.back();
}

std::vector<TPlacedCaption> TCaptionList::Place(TCanvas& canvas) const {
  const TRect clip = canvas.ClipBox();
  const TCanvas::State saved = canvas.Snapshot();
  auto inside = [&](const TCaption& c) {
    return c.Column >= clip.Left && c.Column < clip.Right && c.Row >= clip.Top && c.Row < clip.Bottom;
  };
  std::vector<std::size_t> order(captions_.size());
  std::iota(order.begin(), order.end(), std::size_t(0));
  auto claim = [&](std::size_t i) {
    const TCaption& c = captions_[i];
    return std::make_tuple(c.Tier, !inside(c), c.Priority, c.Rank, -c.FontSize, -c.Size, i);
  };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return claim(a) < claim(b); });

  TCaptionRoom room;
  for (const TRect& r : keepOut_) room.Take(r);
  std::vector<TPlacedCaption> placed;
  // Settlement names already standing, by text: where and how large.
  std::unordered_map<std::string, std::vector<TRect>> named;
  for (std::size_t i : order) {
    const TCaption& c = captions_[i];
    if (c.Text.empty()) continue;
    SetUp(canvas, c);
    TRect box;
    const std::vector<TRoomBox> roomBoxes = RoomOf(canvas, c, box);
    if (roomBoxes.empty()) continue;
    auto roomFree = [&](int dx, int dy) {
      return std::all_of(roomBoxes.begin(), roomBoxes.end(),
                         [&](const TRoomBox& b) { return room.Free(b.Shifted(dx, dy), c.Gap); });
    };
    const int w = box.Width(), h = box.Height();
    if (c.NamesSettlement) {
      // Another piece of a settlement already named nearby adds nothing but clutter.
      auto it = named.find(c.Text);
      if (it != named.end() && std::any_of(it->second.begin(), it->second.end(), [&](const TRect& b) {
            return std::abs((b.Left + b.Right) / 2 - (box.Left + box.Right) / 2) < 4 * w &&
                   std::abs((b.Top + b.Bottom) / 2 - (box.Top + box.Bottom) / 2) < 8 * h;
          }))
        continue;
    }
    const std::vector<std::pair<int, int>> shifts =
        c.Movable ? Shifts(w, h) : std::vector<std::pair<int, int>>{{0, 0}};
    auto within = [&](const TRect& r) {
      return r.Left >= clip.Left && r.Right <= clip.Right && r.Top >= clip.Top && r.Bottom <= clip.Bottom;
    };
    // A paint of part of the view may cross its edge only where the picture holds the
    // same name already.
    auto standsThere = [&](const TRect& at) {
      return std::any_of(acrossClip_.begin(), acrossClip_.end(),
                         [&](const TStandingCaption& s) { return s.Box == at && s.Text == c.Text; });
    };
    // Whole on the picture first, then cut by its edge.
    for (const bool whole : {true, false}) {
      if (whole && !c.Movable && !wholeOnly_) continue;
      if (!whole && wholeOnly_ && acrossClip_.empty()) continue;
      const auto fits = std::find_if(shifts.begin(), shifts.end(), [&](const std::pair<int, int>& s) {
        const TRect at = Shifted(box, s.first, s.second);
        if (whole) return within(at) && roomFree(s.first, s.second);
        return Meet(at, clip) && (!wholeOnly_ || standsThere(at)) && roomFree(s.first, s.second);
      });
      if (fits == shifts.end()) continue;
      const TRect at = Shifted(box, fits->first, fits->second);
      for (const TRoomBox& b : roomBoxes) room.Take(b.Shifted(fits->first, fits->second));
      placed.push_back(TPlacedCaption{i, c.Column + fits->first, c.Row + fits->second, at});
      if (c.NamesSettlement) named[c.Text].push_back(at);
      break;
    }
  }
  canvas.RestoreStyle(saved);
  std::sort(placed.begin(), placed.end(),
            [](const TPlacedCaption& a, const TPlacedCaption& b) { return a.Index < b.Index; });
  return placed;
}

void TCaptionList::Draw(TCanvas& canvas, const TCaption& c, int column, int row) {
  SetUp(canvas, c);
  // A name bent along its line goes down letter by letter, each turned its own way; its
  // halo first under all of its letters, so that no letter's band covers another letter.
  const int dx = column - c.Column, dy = row - c.Row;
  auto draw = [&](auto&& out) {
    if (c.Letters.empty()) {
      out(column, row, c.Text);
      return;
    }
    for (const TCaptionLetter& l : c.Letters) {
      canvas.SetEscapement(l.Escapement);
      out(l.X + dx, l.Y + dy, l.Text);
    }
  };
  if (c.Shield) {
    const TRect b = CaptionBoxOn(canvas, column, row, c.Text, c.Utf8);
    canvas.SetBrushStyle(bsSolid);
    canvas.SetBrushColor(c.HaloColor);
    canvas.SetPenStyle(psSolid);
    canvas.SetPenWidth(1);
    canvas.SetPenColor(c.FontColor);
    canvas.Rectangle(b.Left - kShieldPadding, b.Top - kShieldPadding, b.Right + kShieldPadding,
                     b.Bottom + kShieldPadding);
    canvas.SetBrushStyle(bsClear);
    draw([&](int x, int y, const std::string& t) { CaptionTextOut(canvas, x, y, t, c.Utf8); });
    return;
  }
  if (c.HaloPixels > 0) {
    canvas.SetFontColor(c.HaloColor);
    draw([&](int x, int y, const std::string& t) { CaptionHaloOut(canvas, x, y, t, c.Utf8, c.HaloPixels); });
    canvas.SetFontColor(c.FontColor);
  }
  draw([&](int x, int y, const std::string& t) { CaptionTextOut(canvas, x, y, t, c.Utf8); });
  canvas.SetEscapement(c.Escapement);
}

void TCaptionList::BeginPicturePaint(const TRect& clip) {
  // The names drawn by the paint before stand now.
  for (TStandingCaption& d : drawn_) standing_.push_back(std::move(d));
  drawn_.clear();
  acrossClip_.clear();
  std::vector<TStandingCaption> outside;
  for (TStandingCaption& s : standing_) (Meet(s.Box, clip) ? acrossClip_ : outside).push_back(std::move(s));
  standing_ = std::move(outside);
  picturePaint_ = true;
}

void TCaptionList::EndPicturePaint() {
  for (TStandingCaption& d : drawn_) standing_.push_back(std::move(d));
  drawn_.clear();
  acrossClip_.clear();
  picturePaint_ = false;
}

void TCaptionList::PictureScrolled(int dx, int dy, const TRect& picture) {
  for (TStandingCaption& d : drawn_) standing_.push_back(std::move(d));
  drawn_.clear();
  std::vector<TStandingCaption> kept;
  for (TStandingCaption& s : standing_) {
    s.Box = Shifted(s.Box, dx, dy);
    if (Meet(s.Box, picture)) kept.push_back(std::move(s));
  }
  standing_ = std::move(kept);
}

void TCaptionList::DrawAll(TCanvas& canvas, TCaptionLog* log) const {
  for (const TPlacedCaption& p : Place(canvas)) {
    const TCaption& c = captions_[p.Index];
    Draw(canvas, c, p.Column, p.Row);
    if (picturePaint_) drawn_.push_back(TStandingCaption{c.Text, p.Box});
    if (log) {
      if (c.Letters.empty())
        log->Add(canvas, p.Column, p.Row, c.Text, c.ClassCode, c.Kind, c.Utf8);
      else
        log->AddBent(canvas, c.Letters, c.Text, c.ClassCode, c.Kind, c.Utf8);
      log->MarkNamed(c.Settlement);
    }
  }
}

}  // namespace qx
