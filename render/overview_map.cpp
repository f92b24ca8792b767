#include "render/overview_map.h"

namespace qx {

namespace {

// The overview's view as the map drawing sees it, drawing onto the kept picture.
class TPictureView : public TDrawView {
public:
  TPictureView(TDrawView& view, TCanvas& picture) : view_(view), picture_(picture) {}
  TCanvas* DrawCanvas() override { return &picture_; }
  TDrawState DrawState() const override { return view_.DrawState(); }
  bool ContinuePainting() override { return view_.ContinuePainting(); }

private:
  TDrawView& view_;
  TCanvas& picture_;
};

}  // namespace

void TBMPMap::DrawMap() {
  if (!DrawView) return;
  TCanvas* canvas = DrawView->DrawCanvas();
  if (!canvas || !canvas->IsActive()) return;
  const TDrawState state = DrawView->DrawState();
  const TRect clip = canvas->ClipBox();

  // The picture is made from the files once; a window of another size (the user
  // resized the side panel) gets a new one so that the picture never stretches.
  const bool sizeChanged =
      picture_ && (picture_->width() != state.PixelWidth || picture_->height() != state.PixelHeight);
  if ((!picture_ || sizeChanged) && state.PixelWidth > 0 && state.PixelHeight > 0) {
    if (sizeChanged && Model) Model->SetActive(true);
    picture_ = std::make_unique<QImage>(state.PixelWidth, state.PixelHeight, QImage::Format_RGB32);
    picture_->fill(Qt::white);
    // The picture is kept for every later paint, so the map is drawn straight into it,
    // whole, whatever part of the window this paint was asked for (after a resize only
    // the new strip) and whatever the window's canvas does with what is drawn on it.
    TCanvas pictureCanvas(picture_.get());
    pictureCanvas.SetPixelsPerInch(canvas->PixelsPerInch());
    TPictureView into(*DrawView, pictureCanvas);
    TDrawView* const window = DrawView;
    DrawView = &into;
    try {
      TDrawingMap::DrawMap();
    } catch (...) {
      DrawView = window;
      throw;
    }
    DrawView = window;
    pictureCanvas.End();
    if (Model) Model->SetActive(false);
  }

  if (picture_) canvas->CopyRect(clip, *picture_, clip);

  if (!NorthToRow || !EastToColumn) return;
  canvas->SetPenColor(clBlack);
  canvas->SetPenStyle(psSolid);
  canvas->SetPenMode(pmCopy);
  canvas->SetPenWidth(2);
  canvas->SetBrushStyle(bsClear);
  canvas->Rectangle(EastToColumn(FrameEastMin), NorthToRow(FrameNorthMin), EastToColumn(FrameEastMax),
                    NorthToRow(FrameNorthMax));
  canvas->SetPenColor(RGB(0, 0, 255));
  const int c = EastToColumn((FrameEastMin + FrameEastMax) / 2);
  const int r = NorthToRow((FrameNorthMin + FrameNorthMax) / 2);
  canvas->Ellipse(c - 3, r - 3, c + 3, r + 3);
}

void TBMPMap::SetViewFrame(double northMin, double eastMin, double northMax, double eastMax) {
  FrameNorthMin = northMin;
  FrameEastMin = eastMin;
  FrameNorthMax = northMax;
  FrameEastMax = eastMax;
  if (Redraw) Redraw();
}

}  // namespace qx
