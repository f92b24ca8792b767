#include "render/product_map.h"

#include <algorithm>
#include <cmath>

#include "classifier/bit_set.h"
#include "classifier/classify.h"
#include "classifier/product_classes.h"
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
    for (int k = run.First; k <= run.Last; ++k) {
      // Escape is looked for every 128 objects of a screen paint, as the base drawing
      // does; a cancelled paint draws no captions either.
      if (!printing && visited++ % 128 == 0 && !DrawView->ContinuePainting()) return;
      SelectedValid = Model->GetObjectInfo(k, ObjInfo);
      if (!SelectedValid) continue;
      if (ObjInfo.XMax >= gl && ObjInfo.YMax >= gb && ObjInfo.YMin <= gt && ObjInfo.XMin <= gr) DrawObject();
    }
  }
  if (captions_ == &ownCaptions_) ownCaptions_.DrawAll(*canvas, DrawView->CaptionLog());
}

int TQXMap::SettlementSlot(int classIndex, int from) const {
  for (int j = from; j < 5; ++j)
    if (ProductClasses.Settlements[j] == classIndex) return j;
  return -1;
}

void TQXMap::DrawObject() {
  TOptimizedFastMap::DrawObject();
  if (!DrawView) return;
  TCanvas* canvas = DrawView->DrawCanvas();
  if (!canvas || !canvas->IsActive()) return;
  const TDrawState state = CurrentState();
  const std::uint16_t scale = state.ScaleNumber;

  if (ClassIndex == ProductClasses.SelfNamed[0] || ClassIndex == ProductClasses.SelfNamed[1]) {
    if (scale > ClassRec.ThinScale || !Model) return;
    if (Model->GetObjectName(name_) != 0) return;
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
    seen.Name = CityIndex ? CityIndex->NameOf(ObjInfo.Index) : std::string();
    seen.Rank = SettlementSlot(ClassIndex, 0);
    seen.Column = state.Grid.GridXToColumn((int(ObjInfo.XMin) + int(ObjInfo.XMax)) >> 1);
    seen.Row = state.Grid.GridYToRow((int(ObjInfo.YMin) + int(ObjInfo.YMax)) >> 1);
    seen.Size = (double(ObjInfo.XMax) - ObjInfo.XMin) * (double(ObjInfo.YMax) - ObjInfo.YMin);
    settlement = log->AddSettlement(std::move(seen));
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
    const std::string cp1251 = CityIndex ? CityIndex->NameOf(ObjInfo.Index) : std::string();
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
  const int column = state.Grid.GridXToColumn(midX), row = state.Grid.GridYToRow(midY);
  canvas.SetTextAlign(TA_CENTER | TA_TOP);
  canvas.SetEscapement(0);
  if (TCaptionList* later = Captions()) {
    TCaption& c = later->Add(canvas, column, row, std::move(text));
    c.Utf8 = utf8_;
    c.ClassCode = ClassRec.Code();
    c.Kind = ClassRec.Kind;
    c.Tier = rank >= 0 ? 0 : 1;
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
  return std::find(ProductClasses.NotLocated.begin(), ProductClasses.NotLocated.end(), ClassIndex) ==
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
    std::string name = CityIndex ? CityIndex->NameOf(ObjInfo.Index) : std::string();
    if (name.empty()) continue;
    strings.emplace_back(kNameLine);
    const TCaptionText text = CaptionText(name);
    strings.push_back(text.Utf8 ? MarkedUtf8Line(text.Text) : std::move(name));
  }
}

}  // namespace qx
