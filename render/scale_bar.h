// The scale bar: a round length of the ground (1, 2 or 5 times a power of ten metres)
// drawn as a black and white bar with its length above it, "500 м" or "2 км". The view
// shows it in a corner over the map, the printed sheet beside its stated scale.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QPaintDevice;
class QPainter;

namespace qx {

struct TScaleBar {
  double Metres = 0;  // the ground length the bar stands for
  int Pixels = 0;     // its length on the canvas; 0: no bar fits
  QString Label;      // "500 м", "2 км"
  bool Valid() const { return Pixels > 0; }
};

// The longest round length whose bar takes at most a quarter of width and at most
// maxPixels; so it takes at least 2/5 of that room (the round lengths are at most 2.5
// apart). No bar for a metres per pixel that is not positive and finite, or when not
// even a metre fits.
TScaleBar ChooseScaleBar(double metresPerPixel, int width, int maxPixels);

// "1 м" to "500 м", then "1 км", "2 км", ... "10 000 км".
QString ScaleBarLabel(double metres);

// Digits in groups of three with a space between, as a Russian text writes them:
// 25000 gives "25 000".
QString GroupedNumber(long long n);

// The sizes a bar is drawn at, in the painter's pixels.
struct TScaleBarStyle {
  int BarHeight = 6;
  int FontPixels = 11;
  int Halo = 2;  // the white edge around the bar and its label
  int Gap = 2;   // between the label and the bar
};

// The pixels the bar with its label and halo takes, its bottom-left corner at (0, 0)
// (so the box lies above the x axis), measured for device (nullptr: for no device).
QRect ScaleBarBox(const TScaleBar& bar, const TScaleBarStyle& style, const QPaintDevice* device = nullptr);

// Draws the bar with its label centred above it inside ScaleBarBox moved to bottomLeft:
// the left half black, the right half white, both edged black, all on a white halo.
void DrawScaleBar(QPainter& painter, const TScaleBar& bar, const TScaleBarStyle& style, QPoint bottomLeft);

}  // namespace qx
