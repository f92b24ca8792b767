#include "render/overview_map.h"

namespace qx {

void TBMPMap::DrawMap() {
  if (!DrawView) return;
  TCanvas* canvas = DrawView->DrawCanvas();
  if (!canvas || !canvas->IsActive()) return;
  const TDrawState state = DrawView->DrawState();
  const TRect clip = canvas->ClipBox();

  // The picture is made from the files once; a window of another size (the user
  // resized the side panel) gets a new one so that the picture never stretches.
  const bool sizeChanged = picture_ && (picture_->width() != state.PixelWidth ||
                                        picture_->height() != state.PixelHeight);
  if ((!picture_ || sizeChanged) && state.PixelWidth > 0 && state.PixelHeight > 0) {
    if (sizeChanged && Model) Model->SetActive(true);
    picture_ = std::make_unique<QImage>(state.PixelWidth, state.PixelHeight, QImage::Format_RGB32);
    picture_->fill(Qt::white);
    // The picture is kept for every later paint, so it is drawn over the whole window
    // whatever part of it this paint was asked for (after a resize only the new strip).
    const TRect whole{0, 0, state.PixelWidth, state.PixelHeight};
    const bool onImage = canvas->Image() != nullptr;
    if (onImage) {
      canvas->SetClipRect(whole);
      canvas->SetBrushColor(clWhite);
      canvas->SetBrushStyle(bsSolid);
      canvas->FillRect(whole);
    }
    TDrawingMap::DrawMap();
    if (Model) Model->SetActive(false);
    canvas->Sync();
    if (onImage) {
      TCanvas pictureCanvas(picture_.get());
      pictureCanvas.CopyRect(whole, *canvas, whole);
      canvas->SetClipRect(clip);
    }
  }

  if (picture_) canvas->CopyRect(clip, *picture_, clip);

  if (!NorthToRow || !EastToColumn) return;
  canvas->SetPenColor(clBlack);
  canvas->SetPenStyle(psSolid);
  canvas->SetPenMode(pmCopy);
  canvas->SetPenWidth(2);
  canvas->SetBrushStyle(bsClear);
  canvas->Rectangle(EastToColumn(FrameEastMin), NorthToRow(FrameNorthMin),
                    EastToColumn(FrameEastMax), NorthToRow(FrameNorthMax));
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
