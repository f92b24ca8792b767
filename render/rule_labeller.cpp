#include "render/rule_labeller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/font_faces.h"

namespace qx {
namespace {

// The letters of a UTF-8 name, each its own code point (with the bytes that continue it).
std::vector<std::string> Utf8Letters(const std::string& text) {
  std::vector<std::string> letters;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    letters.push_back(text.substr(i, n));
    i += n;
  }
  return letters;
}

// Names are wanted where the paint draws: its clip.
void InClip(const TCanvas& canvas, TLineLabelRequest& request) {
  const TRect clip = canvas.ClipBox();
  request.Left = clip.Left;
  request.Top = clip.Top;
  request.Right = clip.Right;
  request.Bottom = clip.Bottom;
}

int TextHeight(TCanvas& canvas) {
  const QFont font = canvas.CurrentFont();
  return TFontFaces::Ascent(font, canvas.FontMetrics(), canvas.Device()) +
         TFontFaces::Descent(font, canvas.FontMetrics(), canvas.Device());
}

}  // namespace

bool TRuleLabeller::Names(const TClassDrawRule& rule, double denominator) {
  if (rule.Label == TLabelPlace::None || rule.Label == TLabelPlace::Default) return false;
  return rule.NamesFrom == 0 || denominator <= rule.NamesFrom;
}

int TRuleLabeller::PointsFor(TCanvas& canvas, int pixels) {
  const std::int64_t key = (std::int64_t(pixels) << 40) ^ (std::int64_t(canvas.PixelsPerInch()) << 16) ^
                           (std::int64_t(canvas.FontStyle()) << 8) ^
                           (canvas.FontName().empty() ? 0 : canvas.FontName()[0]);
  if (auto it = points_.find(key); it != points_.end()) return it->second;
  // From the size a face of the usual proportions gives, down while it is too tall and
  // up while the next still fits.
  int points = std::max(1, int(pixels * 72.0 / std::max(1, canvas.PixelsPerInch()) / 1.15));
  canvas.SetFontSize(points);
  while (points > 1 && TextHeight(canvas) > pixels) canvas.SetFontSize(--points);
  for (;;) {
    canvas.SetFontSize(points + 1);
    if (TextHeight(canvas) > pixels) break;
    ++points;
  }
  canvas.SetFontSize(points);
  points_.emplace(key, points);
  return points;
}

void TRuleLabeller::SetFont(TCanvas& canvas, const TClassDrawRule& rule, double denominator) {
  canvas.SetFontName(rule.Face == TLabelFace::Serif ? "TIMES NEW ROMAN CYR" : "Arial CYR");
  canvas.SetFontStyle(TFontStyles((rule.Bold ? fsBold : 0) | (rule.Italic ? fsItalic : 0) |
                                  (rule.Underline ? fsUnderline : 0)));
  const TColor colour = RGB(rule.Color.R, rule.Color.G, rule.Color.B);
  canvas.SetFontColor(colour);
  canvas.SetTextColor(colour);
  canvas.SetBrushStyle(bsClear);
  // The rule's pixels are a screen's at 96 dots per inch: a printer's page letters as large.
  const int pixels = std::clamp(NamePixels(rule, denominator), 1, kMaxCaptionPixels);
  canvas.SetFontSize(
      PointsFor(canvas, int(std::lround(pixels * std::max(1.0, canvas.PixelsPerInch() / 96.0)))));
}

TCaption& TRuleLabeller::Add(TCanvas& canvas, TCaptionList& captions, const TClassDrawRule& rule,
                             const TRuleLabelObject& object, int column, int row) {
  TCaption& c = captions.Add(canvas, column, row, object.Text);
  c.Utf8 = true;
  c.ClassCode = object.ClassCode;
  c.Kind = object.Kind;
  c.Tier = 0;
  c.Priority = rule.Priority;
  c.Rank = std::max(object.Rank, 0);
  c.Size = object.Size;
  c.NamesSettlement = object.Rank >= 0;
  c.Settlement = object.Settlement;
  return c;
}

void TRuleLabeller::Label(TCanvas& canvas, TCaptionList& captions, const TClassDrawRule& rule,
                          const TRuleLabelObject& object, double denominator) {
  if (!Names(rule, denominator)) return;
  // Rules and names in the order of the rules file: pointers into its one vector.
  if (rule.Label == TLabelPlace::Line) {
    if (object.Points.size() < 2) return;
    if (!object.Ref.empty()) refs_[{&rule, object.Ref}].push_back(object);
    if (!object.Text.empty()) waiting_[{&rule, object.Text}].push_back(object);
    return;
  }
  if (object.Text.empty()) return;
  const TRect& b = object.Bounds;
  if (rule.MinPixelsOnScreen > 0 && std::max(b.Width(), b.Height()) < rule.MinPixelsOnScreen &&
      rule.Label != TLabelPlace::Point)
    return;
  SetFont(canvas, rule, denominator);
  canvas.SetEscapement(0);
  switch (rule.Label) {
    case TLabelPlace::Point: {
      if (object.Points.empty()) return;
      // Above its symbol, free to move around it.
      canvas.SetTextAlign(TA_CENTER | TA_BOTTOM);
      const TLinePoint& p = object.Points.front();
      Add(canvas, captions, rule, object, int(std::lround(p.X)), int(std::lround(p.Y)) - 3).Movable = true;
      return;
    }
    case TLabelPlace::Area: {
      canvas.SetTextAlign(TA_CENTER | TA_TOP);
      const int height = TextHeight(canvas);
      const int column = object.Anchor ? int(std::lround(object.Anchor->X)) : (b.Left + b.Right) / 2;
      const int middle = object.Anchor ? int(std::lround(object.Anchor->Y)) : (b.Top + b.Bottom) / 2;
      Add(canvas, captions, rule, object, column, middle - height / 2).Movable = true;
      return;
    }
    default: return;
  }
}

void TRuleLabeller::Flush(TCanvas& canvas, TCaptionList& captions, double denominator) {
  FlushLines(canvas, captions, denominator, waiting_, false);
  FlushLines(canvas, captions, denominator, refs_, true);
}

void TRuleLabeller::FlushLines(TCanvas& canvas, TCaptionList& captions, double denominator, TWaiting& waiting,
                               bool refs) {
  for (auto& [key, pieces] : waiting) {
    std::vector<std::vector<TLinePoint>> lines;
    for (TRuleLabelObject& piece : pieces) lines.push_back(std::move(piece.Points));
    TRuleLabelObject whole = std::move(pieces.front());
    for (std::vector<TLinePoint>& line : JoinPieces(std::move(lines))) {
      double left = line.front().X, right = left, top = line.front().Y, bottom = top;
      for (const TLinePoint& p : line) {
        left = std::min(left, p.X);
        right = std::max(right, p.X);
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
      }
      whole.Bounds = TRect{int(std::floor(left)), int(std::floor(top)), int(std::ceil(right)) + 1,
                           int(std::ceil(bottom)) + 1};
      whole.Points = std::move(line);
      if (refs)
        LabelRef(canvas, captions, *key.first, whole, denominator);
      else
        LabelLine(canvas, captions, *key.first, whole, denominator);
    }
  }
  waiting.clear();
}

void TRuleLabeller::LabelRef(TCanvas& canvas, TCaptionList& captions, const TClassDrawRule& rule,
                             const TRuleLabelObject& object, double denominator) {
  SetFont(canvas, rule, denominator);
  canvas.SetFontStyle(fsBold);
  TLineLabelRequest request;
  // Room for the box around the number on the line, not its length.
  request.TextWidth = CaptionTextWidth(canvas, object.Ref, true) + 2 * kShieldPadding;
  request.TextHeight = TextHeight(canvas) + 2 * kShieldPadding;
  // Numbers between the names: slots twice as far apart, so a road reads "name, number, name".
  request.Spacing = 2 * std::max(rule.Spacing, 200);
  InClip(canvas, request);
  canvas.SetTextAlign(TA_CENTER | TA_TOP);
  canvas.SetEscapement(0);
  const int half = TextHeight(canvas) / 2;
  TRuleLabelObject number = object;
  number.Text = object.Ref;
  for (const TLineLabelPlace& place : PlaceAlongLine(object.Points, request)) {
    TCaption& c =
        Add(canvas, captions, rule, number, int(std::lround(place.X)), int(std::lround(place.Y)) - half);
    c.Shield = true;
    // A number gives way to the names of its class.
    c.Priority = std::min(rule.Priority + 1, 255);
  }
}

void TRuleLabeller::LabelLine(TCanvas& canvas, TCaptionList& captions, const TClassDrawRule& rule,
                              const TRuleLabelObject& object, double denominator) {
  const TRect& b = object.Bounds;
  if (rule.MinPixelsOnScreen > 0 && std::max(b.Width(), b.Height()) < rule.MinPixelsOnScreen) return;
  SetFont(canvas, rule, denominator);
  const QFont font = canvas.CurrentFont();
  const int ascent = TFontFaces::Ascent(font, canvas.FontMetrics(), canvas.Device());
  const int descent = TFontFaces::Descent(font, canvas.FontMetrics(), canvas.Device());
  TLineLabelRequest request;
  request.TextWidth = CaptionTextWidth(canvas, object.Text, true);
  const std::vector<std::string> letters = Utf8Letters(object.Text);
  request.TextHeight = ascent + descent;
  request.Spacing = rule.Spacing;
  // Letters set one by one along a bend stand a pixel apart: turned each its own way, they
  // would run into each other where the line curves.
  for (const std::string& letter : letters)
    request.Advances.push_back(CaptionTextWidth(canvas, letter, true) + 1.0);
  InClip(canvas, request);
  canvas.SetTextAlign(TA_CENTER | TA_BASELINE);
  // The baseline lies below the line by half the letters' height above it, so that
  // the name sits on the middle of its line.
  const double drop = (ascent - descent) / 2.0;
  // The point the letters are drawn at for a stretch's middle and turn.
  auto anchor = [drop](const TLineLabelPlace& p) {
    const double a = p.Escapement / 10.0 * std::numbers::pi / 180.0;
    return std::pair{int(std::lround(p.X + drop * std::sin(a))), int(std::lround(p.Y + drop * std::cos(a)))};
  };
  for (const TLineLabelPlace& place : PlaceAlongLine(object.Points, request)) {
    if (!place.Letters.empty() && place.Letters.size() == letters.size()) {
      std::vector<TCaptionLetter> bent;
      for (std::size_t i = 0; i < place.Letters.size(); ++i) {
        const auto [x, y] = anchor(place.Letters[i]);
        bent.push_back({letters[i], x, y, place.Letters[i].Escapement});
      }
      canvas.SetEscapement(bent.front().Escapement);
      Add(canvas, captions, rule, object, bent.front().X, bent.front().Y).Letters = std::move(bent);
      continue;
    }
    const auto [x, y] = anchor(place);
    canvas.SetEscapement(place.Escapement);
    Add(canvas, captions, rule, object, x, y);
  }
  canvas.SetEscapement(0);
}

}  // namespace qx
