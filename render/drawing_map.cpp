#include "render/drawing_map.h"

#include <algorithm>
#include <cstring>

#include "classifier/classify.h"
#include "render/styles.h"
#include "render/text_rules.h"

namespace qx {

TDrawingMap::FrameScope::FrameScope(TDrawingMap& map) : map_(map) {
  if (map_.frame_.depth++ > 0) return;
  map_.frame_.canvas = nullptr;
  if (!map_.DrawView) return;
  TCanvas* canvas = map_.DrawView->DrawCanvas();
  if (!canvas || !canvas->IsActive()) return;
  map_.frame_.state = map_.DrawView->DrawState();
  map_.frame_.canvas = canvas;
}

TDrawingMap::FrameScope::~FrameScope() {
  if (--map_.frame_.depth == 0) map_.frame_.canvas = nullptr;
}

void TDrawingMap::SelectStyle() {
  FrameScope scope(*this);
  if (!scope.Ready()) return;
  TStyleContext context;
  context.Kind = ObjInfo.Kind;
  context.Highlighted = HighlightIndex == ObjInfo.Index;
  context.Printing = frame_.state.Printing;
  context.ScaleNumber = frame_.state.ScaleNumber;
  context.DrawMode = DrawMode;
  ApplyClassStyle(*frame_.canvas, ClassRec, context);
}

void TDrawingMap::DrawObject() {
  FrameScope scope(*this);
  if (!scope.Ready()) return;
  DrawObjectBase();
}

TGridRect TDrawingMap::ClipRect() const {
  const TGridTransform& g = frame_.state.Grid;
  const int left = std::max<int>(Info.GridXMin, g.ColumnToGridX(0));
  const int top = std::max<int>(Info.GridYMin, g.RowToGridY(frame_.state.PixelHeight));
  const int right = std::min<int>(Info.GridXMax, g.ColumnToGridX(frame_.state.PixelWidth));
  const int bottom = std::min<int>(Info.GridYMax, g.RowToGridY(0));
  if (left > right || top > bottom) return TGridRect{};
  return TGridRect{std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
}

void TDrawingMap::DrawObjectBase() {
  SelectStyle();
  TCanvas& canvas = *frame_.canvas;
  const TDrawState& st = frame_.state;

  if (ObjInfo.Kind == 1) {
    if (!Classify) return;
    DrawSymbol(canvas, st.Grid.GridXToColumn(ObjInfo.XMin), st.Grid.GridYToRow(ObjInfo.YMin), ClassRec.Symbol,
               canvas.PenColor(), *Classify, &symbols_);
    return;
  }
  // Only lines, areas and texts have a primitive; other kinds are not worth reading.
  if (!Model || ObjInfo.Kind < 2 || ObjInfo.Kind > 4) return;

  TPointBuffers& buffers = DrawBuffers();
  int count = Model->ReadGeometryTo(reinterpret_cast<std::uint8_t*>(buffers.Points()));
  if (count <= 0) return;
  count = std::min(count, buffers.PointCapacity());

  if (st.Printing || st.ScaleDenominator < st.CutScale) {
    // The clipping follows the class, the primitive below the object.
    if (ClassRec.Kind == 3)
      ClipPolygon(ClipRect(), count, buffers);
    else if (ClassRec.Kind != 4)
      ClipPolyline(ClipRect(), count, buffers);
  }
  TPoint* points = buffers.Points();  // clipping may have moved the buffer

  switch (ObjInfo.Kind) {
    case 2:
      count = PointsToScreenCompact(points, count);
      DrawVisibleRuns(canvas, points, count);
      break;
    case 3:
      count = PointsToScreenCompact(points, count);
      canvas.Polygon(points, count);
      break;
    case 4:
      PointsToScreen(points, count);
      DrawTextObject(points, count);
      break;
    default: break;
  }
}

void TDrawingMap::DrawVisibleRuns(TCanvas& canvas, const TPoint* points, int count) {
  // A dashed pattern runs on from the start of the line, so only solid lines may be
  // cut into pieces.
  const TPenStyle style = canvas.PenStyle();
  if (style != psSolid && style != psInsideFrame) {
    canvas.Polyline(points, count);
    return;
  }
  // Segments that lie wholly to one side of the clip box widened by more than the pen
  // reaches are left out. Every vertex where a kept run now ends lies outside that
  // widened box, so its cap stays out of sight: the visible pixels are those of the
  // whole line, and the stroker works only on what can be seen.
  const TRect clip = canvas.ClipBox();
  const int margin = canvas.PenWidth() + 2;
  const int left = clip.Left - margin, top = clip.Top - margin;
  const int right = clip.Right + margin, bottom = clip.Bottom + margin;
  auto outcode = [&](const TPoint& p) {
    return (p.x < left ? 1 : 0) | (p.x > right ? 2 : 0) | (p.y < top ? 4 : 0) | (p.y > bottom ? 8 : 0);
  };
  int runStart = 0;
  int previous = count > 0 ? outcode(points[0]) : 0;
  for (int i = 1; i < count; ++i) {
    const int code = outcode(points[i]);
    if (previous & code) {
      // Segment i-1..i is out of sight: the run before it ends at i-1.
      if (i - 1 > runStart) canvas.Polyline(points + runStart, i - runStart);
      runStart = i;
    }
    previous = code;
  }
  if (count - runStart >= 2) canvas.Polyline(points + runStart, count - runStart);
}

void TDrawingMap::PointsToScreen(TPoint* points, int count) const {
  frame_.state.Grid.ToPixels(points, count);
}

int TDrawingMap::PointsToScreenCompact(TPoint* points, int count) const {
  if (count <= 0) return 0;
  frame_.state.Grid.ToPixels(points, count);
  // Compared as one 32-bit word per point.
  auto word = [points](int i) {
    std::uint32_t w;
    std::memcpy(&w, points + i, sizeof w);
    return w;
  };
  // Without a branch: every point is written at the next free place, which moves on
  // only past a point unlike the one before it.
  std::uint32_t last = word(0);
  int n = 1;
  for (int i = 1; i < count; ++i) {
    const std::uint32_t w = word(i);
    points[n] = points[i];
    n += w != last;
    last = w;
  }
  return n;
}

void TDrawingMap::DrawTextObject(const TPoint* points, int count) {
  FrameScope scope(*this);
  // Without a point there is nowhere to put the text.
  if (!scope.Ready() || !Model || count < 1) return;
  if (Model->GetObjectName(name_) != 0) return;
  if (name_.size() > 255) name_.resize(255);
  const TCaptionText text = CaptionTextOf(Names, Model->Code(), ObjInfo.Index, name_);
  const auto size = TextPointSize(ClassRec.FontSize, frame_.state.ScaleNumber);
  if (!size) return;

  TCanvas& canvas = *frame_.canvas;
  canvas.SetFontSize(*size);
  canvas.SetFontStyle(FontStylesOf(ClassRec.FontStyle));
  canvas.SetTextAlign(TA_LEFT | TA_BOTTOM);
  canvas.SetEscapement(count >= 2 ? BaselineAngle(points[1].y - points[0].y, points[1].x - points[0].x) : 0);
  canvas.SetBrushStyle(bsClear);
  if (TCaptionList* later = Captions()) {
    // Names of water, peaks and regions compete with the settlements' for room.
    TCaption& c = later->Add(canvas, points[0].x, points[0].y, std::string(text.Text));
    c.Utf8 = text.Utf8;
    c.ClassCode = ClassRec.Code();
    c.Kind = ClassRec.Kind;
    c.Size = (double(ObjInfo.XMax) - ObjInfo.XMin) * (double(ObjInfo.YMax) - ObjInfo.YMin);
    return;
  }
  if (text.Utf8)
    canvas.TextOut(points[0].x, points[0].y,
                   QString::fromUtf8(text.Text.data(), qsizetype(text.Text.size())));
  else
    canvas.TextOut(points[0].x, points[0].y, name_);
  if (TCaptionLog* log = DrawView->CaptionLog())
    log->Add(canvas, points[0].x, points[0].y, std::string(text.Text), ClassRec.Code(), ClassRec.Kind,
             text.Utf8);
}

void TDrawingMap::DrawMap() {
  FrameScope scope(*this);
  if (!scope.Ready()) return;
  const TGridTransform& g = frame_.state.Grid;
  const TRect r = frame_.canvas->ClipBox();
  const std::int16_t gl = g.ColumnToGridX(r.Left);
  const std::int16_t gt = g.RowToGridY(r.Top);
  const std::int16_t gr = g.ColumnToGridX(r.Right);
  const std::int16_t gb = g.RowToGridY(r.Bottom);
  const bool printing = frame_.state.Printing;

  const int n = Info.ObjectCount;
  for (int i = 0; i < n; ++i) {
    if (!SelectObject(i)) continue;
    if (!printing && i % 128 == 0 && !DrawView->ContinuePainting()) return;
    if (ObjInfo.XMax >= gl && ObjInfo.YMax >= gb && ObjInfo.YMin <= gt && ObjInfo.XMin <= gr && CanDraw())
      DrawObject();
  }
}

void AttachDrawView(TMap& map, TDrawView* view) {
  if (auto* drawing = dynamic_cast<TDrawingMap*>(&map)) drawing->DrawView = view;
}

}  // namespace qx
