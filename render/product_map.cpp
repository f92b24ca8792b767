#include "render/product_map.h"

#include <algorithm>
#include <cmath>

#include "classifier/bit_set.h"
#include "classifier/classify.h"
#include "classifier/product_classes.h"
#include "mapdata/attr_block.h"
#include "mapdata/model_buffers.h"
#include "render/clip.h"
#include "render/styles.h"
#include "render/text_rules.h"

namespace qx {

namespace {

constexpr std::size_t kMaxLabel = 30;
// "Название:" in code page 1251.
const char kNameLine[] = "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5:";

template <std::size_t N>
void Resolve(const TClassify& classify, const std::array<ProductClassKey, N>& keys,
             std::array<std::uint8_t, N>& out) {
  for (std::size_t i = 0; i < N; ++i) {
    const int index = classify.FindClass(keys[i].code, keys[i].kind);
    out[i] = index < 0 ? 255 : std::uint8_t(index);
  }
}

// Point sizes of captions: a quotient rounded half to even. Views closer than the
// closest scale a data set once had keep that scale's size: the quotient grows without
// bound as the scale number falls, and a settlement would read 80 points at 1 : 5,000.
int CaptionSize(double numerator, std::uint16_t scaleNumber) {
  return int(std::nearbyint(numerator / std::max(scaleNumber, kLargestTextScaleNumber)));
}

}  // namespace

TProductClasses ResolveProductClasses(const TClassify& classify) {
  TProductClasses p;
  Resolve(classify, kSettlementClassKeys, p.Settlements);
  Resolve(classify, kSelfNamedClassKeys, p.SelfNamed);
  Resolve(classify, kNotLocatedClassKeys, p.NotLocated);
  return p;
}

TDrawState TOptimizedFastMap::CurrentState() const {
  if (drawing_) return *drawing_;
  return DrawView ? DrawView->DrawState() : TDrawState{};
}

void TOptimizedFastMap::DrawMap() {
  if (!DrawView || !Classify || !Model) return;
  TCanvas* canvas = DrawView->DrawCanvas();
  if (!canvas || !canvas->IsActive()) return;
  auto* model = FastModel();
  if (!model) return;

  // One frame for the whole walk, so each object's drawing reuses the view's state.
  FrameScope frame(*this);
  if (!frame.Ready()) return;
  drawing_ = State();
  // Captions wait until every object is down: in the view's list during its paint (drawn
  // after its last sheet), else in this walk's own, drawn at its end.
  TCaptionList* paintCaptions = DrawView->PaintCaptions();
  ownCaptions_.Clear();
  captions_ = paintCaptions ? paintCaptions : &ownCaptions_;
  if (Rules) {
    const TDrawRules& rules = Rules->Rules();
    captions_->SetLettering(TCaptionLettering{
        rules.Gap, rules.HaloPixels, RGB(rules.HaloColor.R, rules.HaloColor.G, rules.HaloColor.B), true});
  }
  struct WalkEnd {
    TOptimizedFastMap& map;
    ~WalkEnd() {
      map.drawing_.reset();
      map.captions_ = nullptr;
      map.ownCaptions_.Clear();
    }
  } walkEnd{*this};

  const TGridTransform& g = drawing_->Grid;
  const std::uint16_t scale = drawing_->ScaleNumber;
  const TRect r = canvas->ClipBox();
  const std::int16_t gl = g.ColumnToGridX(r.Left);
  const std::int16_t gt = g.RowToGridY(r.Top);
  const std::int16_t gr = g.ColumnToGridX(r.Right);
  const std::int16_t gb = g.RowToGridY(r.Bottom);

  // The class table as validated at opening: runs cut to the objects present, no object
  // named twice, so a paint reads each object at most once.
  const std::vector<TClassRange>& runs = model->ClassRuns(Classify->ClassTableCount());
  const bool printing = drawing_->Printing;
  int visited = 0;
  for (const TClassRange& run : runs) {
    if (DrawOnlyClass >= 0 && run.ClassIndex != DrawOnlyClass) continue;
    ClassIndex = run.ClassIndex;
    if (!Classify->Shown(ClassIndex)) continue;
    if (!Classify->GetClass(ClassIndex, ClassRec)) continue;
    if (scale < ClassRec.MinScale || scale > ClassRec.MaxScale) continue;
    // A cased class's lines go down twice: every casing first, then every line over
    // them, so that where two lines of the class meet neither casing cuts the other.
    const TClassDrawRule* rule = ClassRule();
    const bool cased = rule && ClassRec.Kind == 2 && rule->CasingColor && rule->CasingPixels > 0;
    for (int pass = cased ? 0 : 1; pass < 2; ++pass) {
      casing_ = pass == 0;
      for (int k = run.First; k <= run.Last; ++k) {
        // Escape is looked for every 128 objects of a screen paint, as the base drawing
        // does; a cancelled paint draws no captions either.
        if (!printing && visited++ % 128 == 0 && !DrawView->ContinuePainting()) {
          casing_ = false;
          ClassRunDrawn(true);
          return;
        }
        SelectedValid = Model->GetObjectInfo(k, ObjInfo);
        if (!SelectedValid) continue;
        if (ObjInfo.XMax >= gl && ObjInfo.YMax >= gb && ObjInfo.YMin <= gt && ObjInfo.XMin <= gr)
          DrawObject();
        else if (!casing_)
          OffViewObject(gl, gb, gr, gt);
      }
    }
    casing_ = false;
    ClassRunDrawn(false);
  }
  if (captions_ == &ownCaptions_) ownCaptions_.DrawAll(*canvas, DrawView->CaptionLog());
}

void TOptimizedFastMap::SelectStyle() {
  TDrawingMap::SelectStyle();
  const TClassDrawRule* rule = ClassRule();
  if (!rule || ClassRec.Kind != 2 || ObjInfo.Kind != 2) return;
  FrameScope scope(*this);
  if (!scope.Ready()) return;
  TCanvas& canvas = DrawCanvas();
  const int width = LineWidthPixels(*rule, State().ScaleDenominator);
  if (width > 0) canvas.SetPenWidth(width);
  if (casing_ && rule->CasingColor) {
    const TRulesColor& c = *rule->CasingColor;
    canvas.SetPenColor(RGB(c.R, c.G, c.B));
    canvas.SetPenStyle(psSolid);
    canvas.SetPenWidth(std::max(canvas.PenWidth(), 1) + 2 * rule->CasingPixels);
  }
}

int TQXMap::SettlementSlot(int classIndex, int from) const {
  for (int j = from; j < 5; ++j)
    if (ProductClasses.Settlements[j] == classIndex) return j;
  return -1;
}

std::string TQXMap::ObjectName() {
  if (SettlementSlot(ClassIndex, 0) >= 0) return CityIndex ? CityIndex->NameOf(ObjInfo.Index) : std::string();
  if (!Model || Model->GetObjectName(name_) != 0) return {};
  return name_;
}

void TQXMap::DrawRuleLabel(TCanvas& canvas, const TDrawState& state, const TClassDrawRule& rule, int rank,
                           int settlement) {
  TCaptionList* captions = Captions();
  if (!captions || !TRuleLabeller::Names(rule, state.ScaleDenominator)) return;
  TRuleLabelObject o;
  // The labeller sets every name in UTF-8: the name in its own letters where the set has
  // it, else the code page's name turned into it.
  std::string cp1251 = ObjectName();
  if (cp1251.size() > 255) cp1251.resize(255);
  if (!cp1251.empty()) {
    const TCaptionText own = CaptionText(cp1251);
    o.Text = own.Utf8 ? std::string(own.Text) : Cp1251ToUtf8(cp1251);
  }
  const int suffixAttr = Rules->SuffixAttrAt(ClassIndex), refAttr = Rules->RefAttrAt(ClassIndex);
  if ((suffixAttr >= 0 || refAttr >= 0) && Model && Classify) {
    std::uint8_t block[kAttributeBufferSize];
    const int n = Model->ReadAttributesTo(block);
    TAttrBlockReader reader(std::span<const std::uint8_t>(block, std::size_t(std::max(n, 0))), *Classify);
    for (TAttrValue v; reader.Next(v);) {
      const std::string value =
          v.AttrIndex == suffixAttr || v.AttrIndex == refAttr ? v.ValueText() : std::string();
      if (value.empty()) continue;
      if (v.AttrIndex == suffixAttr && !o.Text.empty()) o.Text += ' ' + Cp1251ToUtf8(value);
      // A road's number is short: more than a few characters is no number to box.
      if (v.AttrIndex == refAttr && value.size() <= 16) o.Ref = Cp1251ToUtf8(value);
    }
  }
  if (o.Text.empty() && o.Ref.empty()) return;
  o.ClassCode = ClassRec.Code();
  o.Kind = ClassRec.Kind;
  const TGridTransform& g = state.Grid;
  o.Bounds = TRect{g.GridXToColumn(ObjInfo.XMin), g.GridYToRow(ObjInfo.YMax),
                   g.GridXToColumn(ObjInfo.XMax) + 1, g.GridYToRow(ObjInfo.YMin) + 1};
  o.Size = (double(ObjInfo.XMax) - ObjInfo.XMin) * (double(ObjInfo.YMax) - ObjInfo.YMin);
  o.Rank = rank;
  o.Settlement = settlement;
  auto pixel = [&g](double x, double y) {
    return TLinePoint{x * g.ColumnScale + g.ColumnOffset, g.RowOffset - y * g.RowScale};
  };
  const bool alongLine = rule.Label == TLabelPlace::Line && (ObjInfo.Kind == 2 || ObjInfo.Kind == 3);
  if (alongLine || ObjInfo.Kind == 4) {
    if (!Model) return;
    TPointBuffers& buffers = DrawBuffers();
    int count = Model->ReadGeometryTo(reinterpret_cast<std::uint8_t*>(buffers.Points()));
    count = std::min(count, buffers.PointCapacity());
    if (count <= 0) return;
    const TPoint* points = buffers.Points();
    const int kept = alongLine ? count : 1;
    o.Points.reserve(std::size_t(kept));
    for (int i = 0; i < kept; ++i) o.Points.push_back(pixel(points[i].x, points[i].y));
  } else if (ObjInfo.Kind == 1) {
    o.Points.push_back(pixel(ObjInfo.XMin, ObjInfo.YMin));
  } else {
    o.Points.push_back(
        pixel((double(ObjInfo.XMin) + ObjInfo.XMax) / 2, (double(ObjInfo.YMin) + ObjInfo.YMax) / 2));
  }
  if (rank >= 0 && !alongLine)
    if (const auto at = PlaceNodePixel(state)) {
      o.Anchor = at;
      o.Points = {*at};
    }
  labeller_.Label(canvas, *captions, rule, o, state.ScaleDenominator);
}

std::optional<TLinePoint> TQXMap::PlaceNodeGrid() const {
  if (!Rules || !Names || !Model || !(EastScale > 0) || !(NorthScale > 0)) return std::nullopt;
  const auto at = Names->LabelPoint(Model->Code(), ObjInfo.Index);
  if (!at) return std::nullopt;
  return TLinePoint{(at->East - Info.EastMin) / EastScale + Info.GridXMin,
                    (at->North - Info.NorthMin) / NorthScale + Info.GridYMin};
}

std::optional<TLinePoint> TQXMap::PlaceNodePixel(const TDrawState& state) const {
  const auto at = PlaceNodeGrid();
  if (!at) return std::nullopt;
  const TGridTransform& g = state.Grid;
  return TLinePoint{at->X * g.ColumnScale + g.ColumnOffset, g.RowOffset - at->Y * g.RowScale};
}

void TQXMap::ClassRunDrawn(bool cancelled) {
  TCanvas* canvas = DrawView ? DrawView->DrawCanvas() : nullptr;
  TCaptionList* captions = Captions();
  if (cancelled || !canvas || !captions) {
    labeller_.Drop();
    return;
  }
  labeller_.Flush(*canvas, *captions, CurrentState().ScaleDenominator);
}

void TQXMap::OffViewObject(std::int16_t left, std::int16_t bottom, std::int16_t right, std::int16_t top) {
  // A settlement whose area lies off the view is still named where its node lies in it.
  if (SettlementSlot(ClassIndex, 0) < 0) return;
  const auto at = PlaceNodeGrid();
  if (at && at->X >= left && at->X <= right && at->Y >= bottom && at->Y <= top) DrawCaptions();
}

bool TQXMap::SelfNamedClass() const {
  // A copy of a class for the other kind of sheet is that class here: a lake keeps its
  // name on both sides of the sheet threshold.
  const int base = Classify ? Classify->BaseClassIndex(ClassIndex) : ClassIndex;
  return base >= 0 && (base == ProductClasses.SelfNamed[0] || base == ProductClasses.SelfNamed[1]);
}

void TQXMap::DrawObject() {
  const TClassDrawRule* rule = ClassRule();
  // A text object its class's rule letters is drawn as the rule says, not as its own text.
  if (!rule || rule->Label == TLabelPlace::Default || ClassRec.Kind != 4) TOptimizedFastMap::DrawObject();
  DrawCaptions();
}

void TQXMap::DrawCaptions() {
  const TClassDrawRule* rule = ClassRule();
  const bool ruled = rule && rule->Label != TLabelPlace::Default;
  const bool selfNamed = SelfNamedClass();
  if (!DrawView || DrawingCasing()) return;
  TCanvas* canvas = DrawView->DrawCanvas();
  if (!canvas || !canvas->IsActive()) return;
  const TDrawState state = CurrentState();
  const std::uint16_t scale = state.ScaleNumber;

  if (!ruled && selfNamed) {
    if (scale > ClassRec.ThinScale || !Model) return;
    name_ = ObjectName();
    if (name_.empty()) return;
    canvas->SetBrushStyle(bsClear);
    canvas->SetFontColor(RGB(192, 192, 192));
    canvas->SetFontSize(CaptionSize(6000.0, scale));
    canvas->SetFontName("TIMES NEW ROMAN CYR");
    canvas->SetFontStyle(fsItalic | fsUnderline);
    const TCaptionText text = CaptionText(name_);
    utf8_ = text.Utf8;
    DrawLabel(*canvas, state, std::string(text.Text), -1, -1);
    utf8_ = false;
    return;
  }

  int settlement = -1;  // its entry in the caption log
  if (TCaptionLog* log = DrawView->CaptionLog(); log && SettlementSlot(ClassIndex, 0) >= 0) {
    TLoggedSettlement seen;
    seen.Name = ObjectName();
    seen.Rank = SettlementSlot(ClassIndex, 0);
    seen.Column = state.Grid.GridXToColumn((int(ObjInfo.XMin) + int(ObjInfo.XMax)) >> 1);
    seen.Row = state.Grid.GridYToRow((int(ObjInfo.YMin) + int(ObjInfo.YMax)) >> 1);
    seen.Size = (double(ObjInfo.XMax) - ObjInfo.XMin) * (double(ObjInfo.YMax) - ObjInfo.YMin);
    settlement = log->AddSettlement(std::move(seen));
  }
  if (ruled) {
    // The rule's lettering stands in for the class's fixed caption; label=none keeps it unnamed.
    if (rule->Label != TLabelPlace::None)
      DrawRuleLabel(*canvas, state, *rule, SettlementSlot(ClassIndex, 0), settlement);
    return;
  }
  if (scale > ClassRec.ThinScale) return;
  for (int j = SettlementSlot(ClassIndex, 0); j >= 0; j = SettlementSlot(ClassIndex, j + 1)) {
    canvas->SetTextColor(clBlack);
    canvas->SetBrushStyle(bsClear);
    canvas->SetFontColor(clBlack);
    canvas->SetFontName("TIMES NEW ROMAN CYR");
    const int n = CaptionSize(5000.0, scale);
    if (j == 0) {
      canvas->SetFontSize(n + 10);
      canvas->SetFontStyle(fsBold | fsUnderline);
    } else if (j == 1) {
      canvas->SetFontSize(n + 4);
      canvas->SetFontStyle(fsBold | fsUnderline);
    } else if (j < 4) {
      canvas->SetFontSize(n);
      canvas->SetFontStyle(fsBold);
    } else {
      // The smallest settlements and the quarters of a town read a size below villages,
      // so that ten quarters do not outshout the town they lie in.
      canvas->SetFontSize(int(std::nearbyint(n * 0.75)));
      canvas->SetFontStyle(0);
    }
    const std::string cp1251 = ObjectName();
    const TCaptionText text = cp1251.empty() ? TCaptionText{} : CaptionText(cp1251);
    utf8_ = text.Utf8;
    DrawLabel(*canvas, state, std::string(text.Text), j, settlement);
    utf8_ = false;
  }
}

TCaptionText TQXMap::CaptionText(std::string_view cp1251) const {
  return CaptionTextOf(Names, Model ? std::string_view(Model->Code()) : std::string_view(), ObjInfo.Index,
                       cp1251);
}

void TQXMap::DrawLabel(TCanvas& canvas, const TDrawState& state, std::string text, int rank, int settlement) {
  if (!utf8_ && text.size() > kMaxLabel) text.resize(kMaxLabel);
  if (text.empty()) return;
  // The midpoint of the bounds, floored; a 32-bit sum so that negative grid
  // coordinates halve correctly too.
  const int midX = (int(ObjInfo.XMin) + int(ObjInfo.XMax)) >> 1;
  const int midY = (int(ObjInfo.YMin) + int(ObjInfo.YMax)) >> 1;
  int column = state.Grid.GridXToColumn(midX), row = state.Grid.GridYToRow(midY);
  canvas.SetTextAlign(TA_CENTER | TA_TOP);
  // A settlement of a set with drawing rules stands on its place node, where it has one.
  if (const auto at = rank >= 0 ? PlaceNodePixel(state) : std::nullopt) {
    column = RoundToInt16(at->X);
    row = RoundToInt16(at->Y - canvas.TextHeight("Ag") / 2.0);
  }
  canvas.SetEscapement(0);
  if (TCaptionList* later = Captions()) {
    TCaption& c = later->Add(canvas, column, row, std::move(text));
    c.Utf8 = utf8_;
    c.ClassCode = ClassRec.Code();
    c.Kind = ClassRec.Kind;
    c.Tier = rank >= 0 ? 0 : 1;
    c.NamesSettlement = rank >= 0;
    c.Rank = std::max(rank, 0);
    c.Size = (double(ObjInfo.XMax) - ObjInfo.XMin) * (double(ObjInfo.YMax) - ObjInfo.YMin);
    c.Movable = true;
    c.Settlement = settlement;
    return;
  }
  if (utf8_)
    canvas.TextOut(column, row, QString::fromStdString(text));
  else
    canvas.TextOut(column, row, text);
  if (TCaptionLog* log = DrawView->CaptionLog()) {
    log->Add(canvas, column, row, text, ClassRec.Code(), ClassRec.Kind, utf8_);
    log->MarkNamed(settlement);
  }
}

bool TQXMap::CanLocate() {
  if (!TOptimizedFastMap::CanLocate() || !Classify) return false;
  if (!Classify->Shown(ClassIndex)) return false;
  const std::uint16_t scale = CurrentState().ScaleNumber;
  if (scale < ClassRec.MinScale || scale > ClassRec.MaxScale) return false;
  // The outline of a cut set's area is found as the area itself, and a copy of a class
  // for the other kind of sheet is located as that class is.
  if (Classify->IsOutlineCopy(ClassIndex)) return false;
  const int base = Classify->BaseClassIndex(ClassIndex);
  return std::find(ProductClasses.NotLocated.begin(), ProductClasses.NotLocated.end(), base) ==
         ProductClasses.NotLocated.end();
}

void TQXMap::GetAttributeText(std::vector<std::string>& strings) {
  const std::size_t first = strings.size();
  TOptimizedFastMap::GetAttributeText(strings);
  // The object's own name in its own letters, where the set spells it so.
  const TCaptionText own = Model && Model->GetObjectName(name_) == 0 ? CaptionText(name_) : TCaptionText{};
  if (own.Utf8)
    for (std::size_t i = first + 1; i + 1 < strings.size(); ++i)
      if (!strings[i].empty() && strings[i].back() == ':' && strings[i + 1] == name_) {
        strings[i + 1] = MarkedUtf8Line(own.Text);
        break;
      }
  // An outlying piece of a settlement is not in the city index; it names itself through its
  // own name attribute, and an empty "Название:" pair would only read as a nameless place.
  for (int j = SettlementSlot(ClassIndex, 0); j >= 0; j = SettlementSlot(ClassIndex, j + 1)) {
    std::string name = ObjectName();
    if (name.empty()) continue;
    strings.emplace_back(kNameLine);
    const TCaptionText text = CaptionText(name);
    strings.push_back(text.Utf8 ? MarkedUtf8Line(text.Text) : std::move(name));
  }
}

}  // namespace qx
