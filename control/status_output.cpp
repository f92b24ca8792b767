#include "control/status_output.h"

#include "control/map_control.h"
#include "view/map_view.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qx {

namespace {

// The length lines' unit after the number.
const QString& MetreSuffix() {
  static const QString s = QString::fromUtf8(" м");
  return s;
}

// A square index for the sheet text; far-off values are held to a printable range.
long long SquareIndex(double v) {
  // nearbyint follows the current rounding mode: to nearest, halves to even.
  const double k = std::nearbyint((v - 500.0) / 1000.0);
  return static_cast<long long>(std::clamp(k, -1e15, 1e15));
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string SheetIndexText(double north, double east) {
  if (!std::isfinite(north) || !std::isfinite(east)) return {};
  const long long kN = SquareIndex(north);
  const long long kE = SquareIndex(east);
  // A point exactly on a square's upper edge whose index rounded down lies in the
  // top row (or east column) of that square, not in a fifth one.
  const int c = int(std::clamp(std::trunc(east / 250.0 - 4.0 * double(kE)), 0.0, 3.0));
  const int r = int(std::clamp(std::trunc(north / 250.0 - 4.0 * double(kN)), 0.0, 3.0));
  const int s = ((4 * r + c) ^ 12) + 1;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s%2lld  %s%2lld  %2d", kN >= 0 ? "+" : "-", std::llabs(kN),
                kE >= 0 ? "+" : "-", std::llabs(kE), s);
  return buf;
}

QString FormatFixed(double value, int decimals) {
  const int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  if (n <= 0) return {};
  std::vector<char> buf(std::size_t(n) + 1);
  std::snprintf(buf.data(), buf.size(), "%.*f", decimals, value);
  QString s = QString::fromLatin1(buf.data(), n);
  const QString point = QLocale().decimalPoint();
  if (point != QLatin1String(".")) s.replace(QLatin1Char('.'), point);
  return s;
}

float PolylineLength(const TWorldPoint* points, int count) {
  long double sum = 0;
  for (int i = 1; i < count; ++i) {
    const long double dn = (long double)points[i].North - points[i - 1].North;
    const long double de = (long double)points[i].East - points[i - 1].East;
    sum += std::sqrt(dn * dn + de * de);
  }
  return float(sum);
}

// ---------------------------------------------------------------- the control

TMapControlOutput::TMapControlOutput(QWidget* parent) : TMapInterface(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Bottom-aligned lines; from the top: fixed length, running length, sheet,
  // scale, coordinates.
  layout->addStretch(1);
  for (int i = 0; i < kLabelCount; ++i) {
    labels_[std::size_t(i)] = new QLabel(this);
    labels_[std::size_t(i)]->setAlignment(Qt::AlignCenter);
  }
  for (int i : {kFixedLabel, kRunningLabel, kSheetLabel, kScaleLabel, kLatLabel, kLonLabel, kCoordLabel})
    layout->addWidget(labels_[std::size_t(i)]);
  labels_[kRunningLabel]->hide();
  labels_[kFixedLabel]->hide();
  labels_[kLatLabel]->hide();
  labels_[kLonLabel]->hide();
  resize(80, height());
  SetPlanshet(false);
}

TMapControlOutput::~TMapControlOutput() {
  TCustomMapControl* control = MapControl();
  if (!control || mode_ == omIdle) return;
  SetMapControl(nullptr);
  control->SetCaptureFlag(false);
}

QLabel* TMapControlOutput::Label(int index) const {
  if (index < 0 || index >= kLabelCount) return nullptr;
  return labels_[std::size_t(index)];
}

QString TMapControlOutput::LabelText(int index) const {
  const QLabel* l = Label(index);
  return l ? l->text() : QString();
}

void TMapControlOutput::SetPlanshet(bool value) {
  planshet_ = value;
  labels_[kSheetLabel]->setVisible(value);
  UpdateHeight();
}

int TMapControlOutput::ComputedHeight() const {
  const int lines = 2 + (planshet_ ? 1 : 0) + (geo_ ? 2 : 0);
  return lines * labelHeight_ + 2;
}

void TMapControlOutput::UpdateHeight() {
  labelHeight_ = QFontMetrics(font()).height();
  for (QLabel* l : labels_) l->setFixedHeight(labelHeight_);
  setFixedHeight(ComputedHeight());
}

void TMapControlOutput::changeEvent(QEvent* e) {
  TMapInterface::changeEvent(e);
  if (e->type() == QEvent::FontChange) UpdateHeight();
}

TMapView* TMapControlOutput::View() const { return MapControl() ? MapControl()->MapView() : nullptr; }

bool TMapControlOutput::ScaleValid() const {
  const TMapView* v = View();
  return v && v->ScaleValid;
}

TWorldPoint TMapControlOutput::WorldOf(PixelPoint p) const {
  const TMapView* v = View();
  if (!v) return {};
  return TWorldPoint{v->RowToNorth(p.y), v->ColumnToEast(p.x)};
}

void TMapControlOutput::AddPopupItems(QMenu* popupMenu) {
  if (!popupMenu) return;
  auto* item = new QAction(QString::fromUtf8("Расстояние"), popupMenu);
  item->setCheckable(true);
  connect(item, &QAction::triggered, this, [this] { ToggleMeasure(); });
  popupMenu->addAction(item);
  measureItem_ = item;

  // The point the menu opens at is the one its coordinate items mean.
  connect(popupMenu, &QMenu::aboutToShow, this, [this] {
    const bool over = MapControl() && !MapControl()->MouseOutside() && cursorSeen_;
    popupPoint_ = WorldOf(over ? cursorPos_ : Centre());
  });
  popupMenu->addSeparator();
  copyItem_ = popupMenu->addAction(QString::fromUtf8("Копировать координаты"));
  connect(copyItem_, &QAction::triggered, this, [this] { CopyPopupPoint(); });
  goToItem_ = popupMenu->addAction(QString::fromUtf8("Перейти к координатам…"));
  connect(goToItem_, &QAction::triggered, this, [this] {
    if (OnGoToCoordinates) OnGoToCoordinates();
  });
  QMenu* styles = popupMenu->addMenu(QString::fromUtf8("Градусы"));
  styles->setObjectName("DegreeStyleMenu");
  auto* group = new QActionGroup(styles);
  decimalItem_ = styles->addAction(QString::fromUtf8("Десятичные: 47.13970° N"));
  dmsItem_ = styles->addAction(QString::fromUtf8("Градусы, минуты, секунды: 47°08′23″ N"));
  for (QAction* a : {decimalItem_.data(), dmsItem_.data()}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  connect(decimalItem_, &QAction::triggered, this, [this] {
    SetDegreeStyle(TDegreeStyle::Decimal);
    if (OnDegreeStyleChanged) OnDegreeStyleChanged(degreeStyle_);
  });
  connect(dmsItem_, &QAction::triggered, this, [this] {
    SetDegreeStyle(TDegreeStyle::Dms);
    if (OnDegreeStyleChanged) OnDegreeStyleChanged(degreeStyle_);
  });
  UpdateDegreeItems();
}

// ---------------------------------------------------------------- degrees

void TMapControlOutput::SetGeoCoordinates(const TGeoCoordinates* geo) {
  geo_ = geo;
  labels_[kLatLabel]->setVisible(geo_ != nullptr);
  labels_[kLonLabel]->setVisible(geo_ != nullptr);
  labels_[kLatLabel]->clear();
  labels_[kLonLabel]->clear();
  UpdateHeight();
  UpdateDegreeItems();
  if (ScaleValid() && !labels_[kCoordLabel]->text().isEmpty()) {
    const bool over = MapControl() && !MapControl()->MouseOutside() && cursorSeen_;
    ShowCoordinates(over ? cursorPos_ : Centre());
  }
}

void TMapControlOutput::SetDegreeStyle(TDegreeStyle style) {
  degreeStyle_ = style;
  UpdateDegreeItems();
  if (geo_ && ScaleValid() && !labels_[kCoordLabel]->text().isEmpty()) {
    const bool over = MapControl() && !MapControl()->MouseOutside() && cursorSeen_;
    ShowCoordinates(over ? cursorPos_ : Centre());
  }
}

void TMapControlOutput::UpdateDegreeItems() {
  if (goToItem_) goToItem_->setEnabled(geo_ != nullptr);
  for (QAction* a : {decimalItem_.data(), dmsItem_.data()})
    if (a) a->setEnabled(geo_ != nullptr);
  if (decimalItem_)
    if (auto* styles = qobject_cast<QMenu*>(decimalItem_->parent()))
      styles->menuAction()->setEnabled(geo_ != nullptr);
  if (decimalItem_) decimalItem_->setChecked(degreeStyle_ == TDegreeStyle::Decimal);
  if (dmsItem_) dmsItem_->setChecked(degreeStyle_ == TDegreeStyle::Dms);
}

QString TMapControlOutput::CoordinateText(const TWorldPoint& p) const {
  if (geo_)
    if (const std::optional<TLatLon> d = geo_->ToDegrees(TMapMetres{p.North, p.East}))
      return QString::fromStdString(DegreesText(*d, degreeStyle_));
  return FormatFixed(p.North, 1) + QStringLiteral("; ") + FormatFixed(p.East, 1);
}

void TMapControlOutput::CopyPopupPoint() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(CoordinateText(popupPoint_));
}

TMapControlOutput::PixelPoint TMapControlOutput::Centre() const {
  const TMapView* v = View();
  return v ? PixelPoint{v->Width() / 2, v->Height() / 2} : PixelPoint{};
}

void TMapControlOutput::ShowDegrees(const TWorldPoint& w) {
  if (!geo_) return;
  const std::optional<TLatLon> d = geo_->ToDegrees(TMapMetres{w.North, w.East});
  // One line each: the panel is narrow.
  labels_[kLatLabel]->setText(d ? QString::fromStdString(LatitudeText(d->Lat, degreeStyle_))
                                : QString::fromUtf8("вне проекции"));
  labels_[kLonLabel]->setText(d ? QString::fromStdString(LongitudeText(d->Lon, degreeStyle_)) : QString());
}

// ---------------------------------------------------------------- messages

void TMapControlOutput::ControlMessage(TMapControlMessage& message) {
  switch (message.Msg) {
    case MC_VIEWCHANGED: ViewChanged(); break;
    case MC_CURSORPOS: CursorMoved(PixelPoint{message.PointX(), message.PointY()}); break;
    case MC_KEYPRESS: KeyPress(message); break;
    case MC_PAINTBEGIN: PaintBegin(); break;
    case MC_PAINTEND: PaintEnd(); break;
    case MC_MOUSEENTER: MouseEnter(); break;
    case MC_MOUSELEAVE: MouseLeave(); break;
    case MC_CAPTURE:
      if (mode_ == omIdle && measureItem_) measureItem_->setEnabled(message.WParam == 0);
      break;
    default: break;
  }
}

void TMapControlOutput::MouseMessage(TMapMouseMessage& message) {
  if (message.Msg == MC_MOUSEDOWN)
    MouseDown(message);
  else if (message.Msg == MC_MOUSEUP)
    MouseUp(message);
}

void TMapControlOutput::ViewChanged() {
  const TMapView* v = View();
  if (!v) return;
  labels_[kScaleLabel]->setText(QStringLiteral("1 : ") + FormatFixed(v->ScaleDenominator, 0));
  // A zoom by key, button or wheel moves the map under a pointer that stays put: the
  // readout follows at once instead of at the next mouse move. With the pointer away
  // from the map the readout stands at the view's centre, which moved.
  if (MapControl() && !labels_[kCoordLabel]->text().isEmpty() && ScaleValid())
    ShowCoordinates(MapControl()->MouseOutside() ? Centre() : cursorPos_);
  // Before the pointer first moves over the map the readout is not left empty.
  if (!cursorSeen_ && ScaleValid()) ShowCoordinates(Centre());
  // A pan scrolls the picture with the figure on it while the rubber band's
  // mouse end stays put; a full repaint puts the figure back where it belongs.
  if (mode_ == omMeasure && pointCount_ > 0 && View()) {
    if (TSurfaceWidget* w = View()->Widget())
      w->InvalidateAll();
    else
      View()->Surface().InvalidateAll();
  }
}

void TMapControlOutput::ShowCoordinates(PixelPoint p) {
  const TWorldPoint w = WorldOf(p);
  const QString coords = QStringLiteral("(") + FormatFixed(w.North, 1) + QStringLiteral(";") +
                         FormatFixed(w.East, 1) + QStringLiteral(")");
  labels_[kCoordLabel]->setText(coords.left(45));
  ShowDegrees(w);
  if (planshet_) labels_[kSheetLabel]->setText(QString::fromLatin1(SheetIndexText(w.North, w.East)));
}

void TMapControlOutput::CursorMoved(PixelPoint p) {
  if (!ScaleValid()) return;
  cursorSeen_ = true;
  ShowCoordinates(p);
  if (mode_ == omFrame) {
    DrawParts(kFrame);
    cursorPos_ = p;
    DrawParts(kFrame);
  } else if (mode_ == omMeasure) {
    Overlay(kRubber);
    cursorPos_ = p;
    Overlay(kRubber);
    ShowLengths();
  }
  cursorPos_ = p;
}

void TMapControlOutput::ShowLengths() {
  labels_[kFixedLabel]->setText(FormatFixed(length_, 1) + MetreSuffix());
  if (pointCount_ > 0) {
    const TWorldPoint& last = points_[std::size_t(pointCount_ - 1)];
    const TWorldPoint c = WorldOf(cursorPos_);
    const double toCursor = std::hypot(c.North - last.North, c.East - last.East);
    labels_[kRunningLabel]->setText(FormatFixed(double(length_) + toCursor, 1) + MetreSuffix());
  }
  MeasureChanged();
}

void TMapControlOutput::MouseDown(const TMapMouseMessage& m) {
  if (m.Button == mbLeft && mode_ == omIdle && ScaleValid()) StartFrame();
}

void TMapControlOutput::MouseUp(const TMapMouseMessage& m) {
  TCustomMapControl* control = MapControl();
  if (!control) return;
  if (m.Button == mbRight && (control->ShiftState() & ssCtrl)) {
    control->CenterOnCursor();
    return;
  }
  if (m.Button != mbLeft) return;
  if (mode_ == omMeasure)
    AddVertex();
  else if (mode_ == omFrame)
    EndFrame();
}

void TMapControlOutput::KeyPress(TMapControlMessage& m) {
  switch (m.Character()) {
    case 8:  // Backspace
      if (pointCount_ > 0) {
        RemoveVertex();
        m.ConsumeChar();
      }
      break;
    case 12:  // Ctrl+L
      if (mode_ == omIdle)
        StartMeasure();
      else if (mode_ == omMeasure)
        StopMeasure();
      m.ConsumeChar();
      break;
    case 27:  // Esc
      if (mode_ == omMeasure) {
        StopMeasure();
        m.ConsumeChar();
      }
      break;
    default: break;
  }
}

// The paint has already erased the part it repaints, so the figure is missing
// there only: once the map is drawn it goes back in that part alone.
void TMapControlOutput::PaintBegin() {
  paintClipValid_ = false;
  TMapView* v = View();
  if (!v || (v->ViewState & vsPrinting)) return;
  if (TCanvas* c = v->Canvas()) {
    paintClip_ = c->ClipBox();
    paintClipValid_ = true;
  }
}

void TMapControlOutput::PaintEnd() {
  if (!paintClipValid_) return;
  paintClipValid_ = false;
  unsigned parts = 0;
  if (mode_ == omMeasure && overlayShown_) parts |= kMeasureParts;
  if (mode_ == omFrame) parts |= kFrame;
  if (parts) DrawParts(parts, &paintClip_);
}

void TMapControlOutput::MouseEnter() {
  if (mode_ == omMeasure && !overlayShown_) {
    overlayShown_ = true;
    DrawParts(kMeasureParts);
  }
}

void TMapControlOutput::MouseLeave() {
  for (int i : {kRunningLabel, kFixedLabel}) labels_[std::size_t(i)]->clear();
  // The readout does not go blank: it tells where the view stands.
  if (ScaleValid()) ShowCoordinates(Centre());
  if (mode_ == omMeasure && overlayShown_) {
    DrawParts(kMeasureParts);
    overlayShown_ = false;
  }
}

// ---------------------------------------------------------------- zoom frame

void TMapControlOutput::StartFrame() {
  TCustomMapControl* control = MapControl();
  if (!control || control->CaptureFlag()) return;
  mode_ = omFrame;
  control->SetCaptureFlag(true);
  frameAnchor_ = cursorPos_;
  DrawParts(kFrame);
}

void TMapControlOutput::EndFrame() {
  TCustomMapControl* control = MapControl();
  mode_ = omIdle;
  if (!control) return;
  control->SetCaptureFlag(false);
  DrawParts(kFrame);
  // The same hand movement on a screen of more device pixels per pixel.
  TMapView* view = control->MapView();
  const int minFrame = view ? view->Canvas()->Scaled(kMinFrame) : kMinFrame;
  const bool dragged = std::abs(frameAnchor_.x - cursorPos_.x) >= minFrame &&
                       std::abs(frameAnchor_.y - cursorPos_.y) >= minFrame;
  if (dragged) {
    const TWorldPoint a = WorldOf(frameAnchor_);
    const TWorldPoint c = WorldOf(cursorPos_);
    control->ShowRect(a.North, a.East, c.North, c.East);
  } else {
    control->LocateObjects();
  }
}

// ---------------------------------------------------------------- measuring

void TMapControlOutput::ToggleMeasure() {
  if (mode_ == omIdle)
    StartMeasure();
  else if (mode_ == omMeasure)
    StopMeasure();
  // The item's check mark follows the mode, also where a click changed nothing.
  if (measureItem_) measureItem_->setChecked(mode_ == omMeasure);
}

void TMapControlOutput::StartMeasure() {
  TCustomMapControl* control = MapControl();
  if (!control || control->CaptureFlag() || !ScaleValid()) return;
  mode_ = omMeasure;
  control->SetCaptureFlag(true);
  SetViewCursor(true);
  pointCount_ = 0;
  length_ = 0;
  overlayShown_ = true;  // nothing to show yet
  if (measureItem_) measureItem_->setChecked(true);
  MeasureChanged();
}

void TMapControlOutput::MeasureChanged() {
  if (OnMeasureChanged) OnMeasureChanged();
}

void TMapControlOutput::StopMeasure() {
  TCustomMapControl* control = MapControl();
  SetViewCursor(false);
  labels_[kFixedLabel]->clear();
  labels_[kRunningLabel]->clear();
  Overlay(kMeasureParts);
  overlayShown_ = false;
  pointCount_ = 0;
  length_ = 0;
  if (control) control->SetCaptureFlag(false);
  mode_ = omIdle;
  if (measureItem_) measureItem_->setChecked(false);
  MeasureChanged();
}

void TMapControlOutput::AddVertex() {
  if (pointCount_ >= kMaxPoints) return;
  // The rubber band becomes the polyline's new last stretch. Both are drawn
  // afresh rather than trusting that the two lines cover the same pixels.
  Overlay(kMeasureParts);
  points_[std::size_t(pointCount_)] = WorldOf(cursorPos_);
  ++pointCount_;
  length_ = PolylineLength(points_.data(), pointCount_);
  Overlay(kMeasureParts);
  ShowLengths();
}

void TMapControlOutput::RemoveVertex() {
  if (pointCount_ <= 0) return;
  Overlay(kMeasureParts);
  --pointCount_;
  length_ = PolylineLength(points_.data(), pointCount_);
  Overlay(kMeasureParts);
  ShowLengths();
}

// ---------------------------------------------------------------- drawing

void TMapControlOutput::Overlay(unsigned parts) {
  if (!overlayShown_) parts &= ~kMeasureParts;
  if (parts) DrawParts(parts);
}

void TMapControlOutput::DrawParts(unsigned parts, const TRect* clip) {
  TMapView* v = View();
  // While printing the view's canvas is the printer's: the figure stays off the page.
  if (!v || (v->ViewState & vsPrinting)) return;
  TCanvas* canvas = v->Canvas();
  if (!canvas || !canvas->IsActive()) return;
  if (clip) canvas->SetClipRect(*clip);
  DrawOn(*canvas, parts);
  if (TSurfaceWidget* w = v->Widget()) w->Present();
}

void TMapControlOutput::DrawOn(TCanvas& canvas, unsigned parts) {
  const TMapView* v = View();
  // The canvas is shared with the map drawing: its settings go back as they were.
  const TColor penColor = canvas.PenColor();
  const TPenStyle penStyle = canvas.PenStyle();
  const int penWidth = canvas.PenWidth();
  const TPenMode penMode = canvas.PenMode();
  const TColor brushColor = canvas.BrushColor();
  const TBrushStyle brushStyle = canvas.BrushStyle();
  const TPatternBrush* brushPattern = canvas.BrushPattern();

  canvas.SetPenColor(clBlack);
  canvas.SetPenStyle(psSolid);
  canvas.SetPenWidth(1);
  canvas.SetPenMode(pmNotXor);
  canvas.SetBrushStyle(bsClear);

  auto vertexPixel = [v](const TWorldPoint& p) {
    return TPoint{v->EastToColumn(p.East), v->NorthToRow(p.North)};
  };
  if ((parts & kRubber) && pointCount_ >= 1) {
    const TPoint last = vertexPixel(points_[std::size_t(pointCount_ - 1)]);
    canvas.MoveTo(cursorPos_.x, cursorPos_.y);
    canvas.LineTo(last.x, last.y);
  }
  if ((parts & kPolyline) && pointCount_ >= 2) {
    std::array<TPoint, kMaxPoints> pixels;
    for (int i = 0; i < pointCount_; ++i) pixels[std::size_t(i)] = vertexPixel(points_[std::size_t(i)]);
    canvas.Polyline(pixels.data(), pointCount_);
  }
  if (parts & kFrame) {
    canvas.Rectangle(std::min(frameAnchor_.x, cursorPos_.x), std::min(frameAnchor_.y, cursorPos_.y),
                     std::max(frameAnchor_.x, cursorPos_.x), std::max(frameAnchor_.y, cursorPos_.y));
  }

  canvas.SetPenColor(penColor);
  canvas.SetPenStyle(penStyle);
  canvas.SetPenWidth(penWidth);
  canvas.SetPenMode(penMode);
  if (brushPattern) {
    canvas.SetBrushPattern(brushPattern);
  } else {
    canvas.SetBrushColor(brushColor);
    canvas.SetBrushStyle(brushStyle);
  }
}

void TMapControlOutput::SetViewCursor(bool cross) {
  TMapView* v = View();
  TSurfaceWidget* w = v ? v->Widget() : nullptr;
  if (!w) return;
  if (cross)
    w->setCursor(Qt::CrossCursor);
  else
    w->unsetCursor();
}

}  // namespace qx
