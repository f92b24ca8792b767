#include "platform/font_faces.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/lru_cache.h"

namespace qx {

namespace {

std::atomic<bool> g_enabled{true};

struct FaceKey {
  QString family;
  int weight = 0;
  bool italic = false;
  int strategy = 0;
  bool operator==(const FaceKey&) const = default;
};

FaceKey KeyOf(const QFont& font) {
  return FaceKey{font.family(), font.weight(), font.italic(), int(font.styleStrategy())};
}

// This thread's faces: the one loaded through the system per face, and its sizes.
struct ThreadFaces {
  struct Face {
    FaceKey key;
    QRawFont base;  // invalid when the face could not be had raw
  };
  struct Sized {
    FaceKey key;
    int pixelSize = 0;
    QRawFont font;
    std::uint64_t used = 0;  // when last asked for
  };
  std::vector<Face> faces;
  std::vector<Sized> sizes;
  std::uint64_t asked = 0;

  // A view shows a dozen sizes or so, but zooming moves the captions through many: each
  // size's engine keeps the glyphs it drew, so the sizes least recently asked for make
  // way once this many are kept.
  static constexpr std::size_t kSizes = TFontFaces::kSizedFaces;

  // Reserved, so that an entry handed out stays where it is while more are added.
  ThreadFaces() {
    faces.reserve(32);
    sizes.reserve(kSizes);
  }

  const QRawFont* At(const QFont& font) {
    const FaceKey key = KeyOf(font);
    const int pixelSize = font.pixelSize();
    if (pixelSize <= 0) return nullptr;
    ++asked;
    for (Sized& s : sizes)
      if (s.pixelSize == pixelSize && s.key == key) {
        s.used = asked;
        return &s.font;
      }
    const QRawFont* base = nullptr;
    for (const Face& f : faces)
      if (f.key == key) base = &f.base;
    if (!base) {
      if (faces.size() == faces.capacity()) return nullptr;
      // The one system match of this face on this thread.
      faces.push_back(Face{key, QRawFont::fromFont(font)});
      base = &faces.back().base;
    }
    if (!base->isValid()) return nullptr;
    QRawFont sized = *base;
    sized.setPixelSize(pixelSize);
    if (!sized.isValid()) return nullptr;
    if (sizes.size() < kSizes) {
      sizes.push_back(Sized{key, pixelSize, sized, asked});
      return &sizes.back().font;
    }
    Sized& slot = *std::min_element(sizes.begin(), sizes.end(),
                                    [](const Sized& a, const Sized& b) { return a.used < b.used; });
    slot = Sized{key, pixelSize, sized, asked};
    return &slot.font;
  }

  // A face at one size and one turn: the transform's linear part, compared bit for bit.
  struct TurnKey {
    FaceKey face;
    int pixelSize = 0;
    qreal m[4] = {};
    bool operator==(const TurnKey& o) const {
      return face == o.face && pixelSize == o.pixelSize && std::memcmp(m, o.m, sizeof m) == 0;
    }
  };
  struct TurnHash {
    std::size_t operator()(const TurnKey& k) const {
      std::size_t h = qHash(k.face.family) ^ (std::size_t(k.face.weight) << 1) ^ std::size_t(k.face.italic) ^
                      (std::size_t(k.face.strategy) << 12) ^ (std::size_t(k.pixelSize) << 20);
      for (qreal v : k.m) h = h * 1000003u ^ std::hash<qreal>()(v);
      return h;
    }
  };
  // Each turn's engine keeps the glyphs it drew, some kilobytes: the turns of the views
  // lately shown are kept, the least recently used put out, so that a long session does
  // not keep the glyphs of every angle it ever showed.
  TLruCache<TurnKey, QRawFont, TurnHash> turned{TFontFaces::kTurnedFaces};

  const QRawFont* Turned(const QFont& font, const QRawFont& face, const QTransform& t) {
    const int pixelSize = font.pixelSize();
    if (pixelSize <= 0 || !face.isValid()) return nullptr;
    TurnKey key{KeyOf(font), pixelSize, {t.m11(), t.m12(), t.m21(), t.m22()}};
    if (const QRawFont* kept = turned.Find(key)) return kept;
    // A copy shares its engine; a new size gives it one of its own, made from the face's
    // with its settings. The face as first loaded is at another size but for one size,
    // which goes through a size of its own and back.
    QRawFont own = face;
    for (const Face& f : faces)
      if (f.key == key.face && f.base.isValid()) own = f.base;
    if (own.pixelSize() == pixelSize) own.setPixelSize(pixelSize * 2);
    own.setPixelSize(pixelSize);
    if (!own.isValid()) return nullptr;
    return &turned.Put(key, std::move(own));
  }

  void Clear() {
    turned.Clear();
    sizes.clear();
    faces.clear();
  }
};

// The faces go while Qt's font machinery of their thread still stands: a thread's when it
// finishes (before Qt lets go of its fonts), the interface thread's with the application.
ThreadFaces& Faces() {
  thread_local std::unique_ptr<ThreadFaces> faces;
  if (!faces) {
    faces = std::make_unique<ThreadFaces>();
    ThreadFaces* mine = faces.get();
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) {
      static ThreadFaces* interfaceFaces = nullptr;
      interfaceFaces = mine;
      qAddPostRoutine([] {
        if (interfaceFaces) interfaceFaces->Clear();
      });
    } else if (QThread* thread = QThread::currentThread()) {
      // Once: Qt's pool starts an expired thread object again, on a thread with faces of
      // its own.
      QObject::connect(
          thread, &QThread::finished, thread, [mine] { mine->Clear(); },
          Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    }
  }
  return *faces;
}

// Characters drawn one glyph each with no shaping: Latin, Cyrillic and the general
// punctuation of the code page. Others (soft hyphen, controls, marks) are left to QFont.
bool Plain(char16_t c) {
  if (c >= 0x20 && c < 0x7F) return true;
  if (c >= 0xA0 && c <= 0xFF) return c != 0xAD;
  if (c >= 0x400 && c <= 0x45F) return true;
  if (c == 0x490 || c == 0x491) return true;
  if (c >= 0x2013 && c <= 0x2026) return true;
  return c == 0x2030 || c == 0x2039 || c == 0x203A || c == 0x20AC || c == 0x2116 || c == 0x2122;
}

}  // namespace

const QRawFont* TFontFaces::At(const QFont& font, const QPaintDevice* device) {
  if (!Enabled() || (device && device->devType() != QInternal::Image)) return nullptr;
  return Faces().At(font);
}

bool TFontFaces::Layout(const QRawFont& face, const QString& text, bool underline, bool strikeOut,
                        TFaceText& out) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (!Plain(c.unicode())) return false;
  QList<quint32> glyphs = face.glyphIndexesForString(text);
  if (glyphs.size() != text.size()) return false;
  for (quint32 g : glyphs)
    if (g == 0) return false;
  const QList<QPointF> advances = face.advancesForGlyphIndexes(glyphs);
  QList<QPointF> positions;
  positions.reserve(glyphs.size());
  qreal x = 0;
  for (const QPointF& a : advances) {
    positions.push_back(QPointF(x, 0));
    x += a.x();
  }
  out.run = QGlyphRun();
  out.run.setRawFont(face);
  out.run.setGlyphIndexes(glyphs);
  out.run.setPositions(positions);
  out.width = x;
  out.underline = underline;
  out.strikeOut = strikeOut;
  return true;
}

void TFontFaces::Draw(QPainter& painter, const QPointF& at, const TFaceText& text) {
  painter.drawGlyphRun(at, text.run);
  if (!text.underline && !text.strikeOut) return;
  // The lines as QPainter::drawText places them for a font: a flat pen of the face's line
  // thickness from the floor of the start to the floor of the end; the underline half a
  // pixel below the rounded-up underline position, but within the descent.
  const QRawFont& face = text.run.rawFont();
  const QPen saved = painter.pen();
  const QBrush savedBrush = painter.brush();
  painter.setBrush(Qt::NoBrush);
  QPen pen = saved;
  pen.setStyle(Qt::SolidLine);
  pen.setWidthF(face.lineThickness());
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  const qreal left = std::floor(at.x()), right = std::floor(at.x() + text.width);
  if (text.underline) {
    const qreal offset = face.underlinePosition();
    qreal adjusted = std::ceil(offset) + 0.5;
    if (offset <= face.descent()) adjusted = std::min(adjusted, face.descent() - 0.5);
    painter.drawLine(QLineF(left, at.y() + adjusted, right, at.y() + adjusted));
  }
  if (text.strikeOut) {
    const qreal y = at.y() - face.ascent() / 3;
    painter.drawLine(QLineF(left, y, right, y));
  }
  painter.setPen(saved);
  painter.setBrush(savedBrush);
}

bool TFontFaces::DrawsAsQFont(const TFaceText& text, const QTransform& transform) {
  const bool square =
      (transform.m12() == 0 && transform.m21() == 0) || (transform.m11() == 0 && transform.m22() == 0);
  if (square) return true;
  constexpr qreal kLargestCachedGlyph = 64;
  return !text.underline && !text.strikeOut && text.run.rawFont().pixelSize() <= kLargestCachedGlyph;
}

const QRawFont* TFontFaces::Turned(const QFont& font, const QRawFont& face, const QTransform& transform) {
  if (transform.m12() == 0 && transform.m21() == 0 && transform.m11() > 0 && transform.m22() > 0)
    return nullptr;
  return Faces().Turned(font, face, transform);
}

int TFontFaces::Ascent(const QFont& font, const QFontMetrics& metrics, const QPaintDevice* device) {
  const QRawFont* face = At(font, device);
  return face ? qRound(face->ascent()) : metrics.ascent();
}

int TFontFaces::Descent(const QFont& font, const QFontMetrics& metrics, const QPaintDevice* device) {
  const QRawFont* face = At(font, device);
  return face ? qRound(face->descent()) : metrics.descent();
}

int TFontFaces::Height(const QFont& font, const QFontMetrics& metrics, const QPaintDevice* device) {
  const QRawFont* face = At(font, device);
  return face ? qRound(face->ascent() + face->descent()) : metrics.height();
}

int TFontFaces::MaxWidth(const QFont& font, const QFontMetrics& metrics, const QPaintDevice* device) {
  const QRawFont* face = At(font, device);
  return face ? qRound(face->maxCharWidth()) : metrics.maxWidth();
}

int TFontFaces::Advance(const QFont& font, const QFontMetrics& metrics, const QPaintDevice* device,
                        const QString& text) {
  const QRawFont* face = At(font, device);
  TFaceText laid;
  if (face && Layout(*face, text, false, false, laid)) return qRound(laid.width);
  return metrics.horizontalAdvance(text);
}

void TFontFaces::SetEnabled(bool enabled) { g_enabled.store(enabled, std::memory_order_relaxed); }

bool TFontFaces::Enabled() { return g_enabled.load(std::memory_order_relaxed); }

std::size_t TFontFaces::SizedFacesKept() { return Faces().sizes.size(); }

std::size_t TFontFaces::TurnedFacesKept() { return Faces().turned.Size(); }

}  // namespace qx
