// The map's faces, each made once per thread from the font the system matches for it,
// and drawn at every pixel size from that one face: a caption size the map has not
// shown before then costs a resize of the face, not another match and load of the font
// through the system's font configuration. Texts a face cannot draw glyph for glyph
// (characters it lacks, characters that take shaping) are left to QFont.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <cstddef>
#include <vector>

namespace qx {

// One text laid out in a face: glyphs and their pen positions from the text's start on
// its baseline, its advance and its decorations.
struct TFaceText {
  QGlyphRun run;
  qreal width = 0;
  bool underline = false;
  bool strikeOut = false;
};

class TFontFaces {
public:
  // The face of `font` (family, weight, slant, style strategy) at its pixel size, for
  // this thread only; nullptr when it cannot be had (then QFont draws the text). Faces
  // draw on images (and measure for them, or for no device); printers and PDF files
  // keep the fonts the system matches for them, which they embed.
  // At most kSizedFaces sizes are kept per thread, the least recently asked for put out
  // first: the pointer holds until that many other sizes have been asked for.
  static const QRawFont* At(const QFont& font, const QPaintDevice* device = nullptr);
  static constexpr std::size_t kSizedFaces = 24;
  static std::size_t SizedFacesKept();  // this thread's

  // Lays `text` out in `face` as QPainter::drawText lays it out in the same font; false
  // when the text holds a character the face lacks or one that needs more than one
  // glyph per character, or is empty.
  static bool Layout(const QRawFont& face, const QString& text, bool underline, bool strikeOut,
                     TFaceText& out);
  // Draws a laid-out text with the painter's pen colour, its baseline starting at `at`,
  // with the underline and strike-out lines QPainter::drawText gives the font.
  static void Draw(QPainter& painter, const QPointF& at, const TFaceText& text);
  // Whether `text` drawn under `transform` comes out as QFont draws it. Under a turn that
  // is not a multiple of a right angle it does not when it is underlined or struck out
  // (QFont's lines are placed a little differently there), nor when its glyphs are too
  // large for Qt's glyph cache (they are filled as outlines, placed differently too).
  static bool DrawsAsQFont(const TFaceText& text, const QTransform& transform);
  // `face` of `font` again, with a font engine of its own for texts turned by
  // `transform`'s rotation (its translation aside), kept for this thread across paints;
  // nullptr when the transform does not turn, or the face cannot be had again. Qt keeps
  // the glyphs of only a few turns per engine, so captions at many angles sharing one
  // engine would load their glyphs again on every paint.
  // At most kTurnedFaces turns are kept per thread, the least recently asked for put out
  // first: the pointer holds until that many other turns have been asked for. A street-
  // level view of a large screen bends a couple of hundred names letter by letter, each
  // letter at its own turn: a thread drawing its rows of it meets that many turns on
  // every repaint (each face holds a few kilobytes).
  static const QRawFont* Turned(const QFont& font, const QRawFont& face, const QTransform& transform);
  static constexpr std::size_t kTurnedFaces = 256;
  static std::size_t TurnedFacesKept();  // this thread's

  // A font's metrics as QFontMetrics gives them, from its face where it has one (which
  // spares loading the font at a new size).
  static int Ascent(const QFont& font, const QFontMetrics& metrics, const QPaintDevice* device);
  static int Descent(const QFont& font, const QFontMetrics& metrics, const QPaintDevice* device);
  static int Height(const QFont& font, const QFontMetrics& metrics, const QPaintDevice* device);
  static int MaxWidth(const QFont& font, const QFontMetrics& metrics, const QPaintDevice* device);
  static int Advance(const QFont& font, const QFontMetrics& metrics, const QPaintDevice* device,
                     const QString& text);

  // Whether faces are used at all (they are unless switched off, as a benchmark does to
  // compare with matching every size). Set before any text is drawn.
  static void SetEnabled(bool enabled);
  static bool Enabled();
};

}  // namespace qx
