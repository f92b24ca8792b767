#include "render/caption_list.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <tuple>

#include "render/caption_log.h"

namespace qx {

namespace {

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
  const int side = w / 2 + h / 4 + TCaptionRoom::kGap;
  const int line = h + TCaptionRoom::kGap;  // a line away, clear of what stands there
  return {{0, 0},         {0, -line},    {side, -h / 2}, {-side, -h / 2}, {side, h / 4},
          {-side, h / 4}, {side, -line}, {-side, -line}, {0, line},       {0, -2 * line}};
}

}  // namespace

template <typename F>
void TCaptionRoom::ForCells(const TRect& box, F&& f) {
  auto cell = [](int v) { return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell); };
  const int x0 = cell(box.Left), x1 = cell(box.Right - 1);
  const int y0 = cell(box.Top), y1 = cell(box.Bottom - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) f((std::int64_t(y) << 32) ^ std::uint32_t(x));
}

bool TCaptionRoom::Free(const TRect& box) const {
  const TRect wide{box.Left - kGap, box.Top - kGap, box.Right + kGap, box.Bottom + kGap};
  bool free = true;
  ForCells(wide, [&](std::int64_t key) {
    if (!free) return;
    auto it = cells_.find(key);
    if (it == cells_.end()) return;
    for (std::size_t i : it->second)
      if (Meet(boxes_[i], wide)) {
        free = false;
        return;
      }
  });
  return free;
}

void TCaptionRoom::Take(const TRect& box) {
  if (box.IsEmpty()) return;
  const std::size_t i = boxes_.size();
  boxes_.push_back(box);
  ForCells(box, [&](std::int64_t key) { cells_[key].push_back(i); });
}

TCaption& TCaptionList::Add(const TCanvas& canvas, int column, int row, std::string text) {
  TCaption c;
  c.Text = std::move(text);
  c.TakeFrom(canvas);
  c.TextColor = canvas.TextColor();
  c.Column = column;
  c.Row = row;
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
    return std::make_tuple(c.Tier, !inside(c), c.Rank, -c.FontSize, -c.Size, i);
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
    const TRect box = CaptionBoxOn(canvas, c.Column, c.Row, c.Text, c.Utf8);
    if (box.IsEmpty()) continue;
    const int w = box.Width(), h = box.Height();
    if (c.Tier == 0) {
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
        if (whole) return within(at) && room.Free(at);
        return Meet(at, clip) && (!wholeOnly_ || standsThere(at)) && room.Free(at);
      });
      if (fits == shifts.end()) continue;
      const TRect at = Shifted(box, fits->first, fits->second);
      room.Take(at);
      placed.push_back(TPlacedCaption{i, c.Column + fits->first, c.Row + fits->second, at});
      if (c.Tier == 0) named[c.Text].push_back(at);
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
  if (c.Utf8)
    canvas.TextOut(column, row, QString::fromUtf8(c.Text.data(), qsizetype(c.Text.size())));
  else
    canvas.TextOut(column, row, c.Text);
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
      log->Add(canvas, p.Column, p.Row, c.Text, c.ClassCode, c.Kind, c.Utf8);
      log->MarkNamed(c.Settlement);
    }
  }
}

}  // namespace qx
