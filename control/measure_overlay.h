// The measured polyline as the user sees it over the map: a line of a few pixels with a
// light halo, so that it stands out over grey streets and dark forest alike, a mark at
// each point, and the lengths in words in a box in the view's corner. It lies over the
// view's window and draws nothing into the map's picture.
#pragma once

#include <QString>
#include <QWidget>

namespace qx {

class TMapControlOutput;

// A length in metres as the readout writes it: whole metres up to a kilometre ("230 м"),
// then kilometres with two decimals and a decimal comma ("1,24 км").
QString LengthWords(double metres);

// "Длина: 1,24 км, последний отрезок: 230 м"; before the first point a word on how to
// begin.
QString MeasureReadout(int points, double total, double last);

class TMeasureOverlay : public QWidget {
  Q_OBJECT
public:
  static constexpr int kLineWidth = 3;
  static constexpr int kHaloWidth = 7;
  static constexpr int kMarkRadius = 4;

  // Lies over view (the map's window) and shows output's measuring.
  TMeasureOverlay(TMapControlOutput& output, QWidget& view);

  // The readout's text now; empty while not measuring.
  QString Readout() const;
  // Where the readout box goes in the overlay.
  QRect ReadoutBox() const;

protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  TMapControlOutput& output_;
  QWidget& view_;
};

}  // namespace qx
