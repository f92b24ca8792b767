#include "app/png_writer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>

#include "qt_app.h"
#include "temp_dir.h"

namespace qx {
namespace {

// A picture with flat areas, lines and noise, so that every filter and deflate case
// (long runs, short matches, literals) appears in each share of rows.
QImage Picture(int w, int h, QImage::Format format) {
  QImage image(w, h, format);
  image.fill(QColor(255, 255, 255, 255));
  QPainter p(&image);
  p.fillRect(QRect(w / 4, h / 4, w / 2, h / 2), QColor(0, 128, 0, 200));
  p.setPen(QColor(128, 0, 0));
  for (int i = 0; i < 20; ++i) p.drawLine(0, i * h / 20, w - 1, h - 1 - i * h / 20);
  p.end();
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  unsigned seed = 12345;
  for (int y = 0; y < h; y += 3)
    for (int x = 0; x < w; x += 7) {
      seed = seed * 1103515245u + 12345u;
      // qRgba keeps the low eight bits of each argument, so the shifted seed needs no masking.
      // RGB32 gets opaque noise; other formats are passed a varying alpha.
      image.setPixel(x, y,
                     qRgba(seed >> 24, seed >> 16, seed >> 8, format == QImage::Format_RGB32 ? 255 : seed));
    }
  return image;
}

// A picture that changes smoothly everywhere, like a shaded relief: its rows take the
// difference filters, each share's first rows among them.
QImage Relief(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * x / 9 + y * 3) & 255, (x + y * y / 5) & 255, (x * y / 7) & 255));
  return image;
}

QImage Decode(const std::vector<unsigned char>& png) {
  QImage back;
  // A failed decode leaves the image null, which callers must check before comparing.
  back.loadFromData(png.data(), int(png.size()), "PNG");
  return back;
}

TEST(PngWriter, DecodesToTheSamePixelsWhateverTheSizeAndTheThreads) {
  test::App();
  struct Case {
    int w, h;
    QImage::Format format;
    int threads;
  } cases[] = {
      {1, 1, QImage::Format_RGB32, 0},                   // one pixel, one share
      {7, 31, QImage::Format_RGB32, 8},                  // fewer rows than a share needs
      {333, 257, QImage::Format_RGB32, 5},               // rows not divisible by the shares
      {1280, 800, QImage::Format_RGB32, 16},             // many shares
      {129, 200, QImage::Format_ARGB32, 3},              // alpha kept
      {64, 96, QImage::Format_ARGB32_Premultiplied, 2},  // converted before writing
      {50, 70, QImage::Format_RGB16, 2},                 // another depth, converted
      {300, 400, QImage::Format_Invalid, 7},             // smooth: filtered rows in every share
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << c.format << " threads "
                                    << c.threads);
    const QImage image = c.format == QImage::Format_Invalid ? Relief(c.w, c.h) : Picture(c.w, c.h, c.format);
    TPngOptions options;
    options.Threads = c.threads;
    const QImage back = Decode(EncodePng(image, options));
    ASSERT_FALSE(back.isNull());
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(back.hasAlphaChannel(), image.hasAlphaChannel());
    const QImage::Format common = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    EXPECT_TRUE(back.convertToFormat(common) == image.convertToFormat(common));
  }
}

// The system starts only so many helpers (std::thread throws for the next one): the
// file is the one all helpers write, byte for byte.
TEST(PngWriter, TheSameFileWhateverHelpersTheSystemStarts) {
  test::App();
  const QImage image = Picture(640, 700, QImage::Format_RGB32);
  TPngOptions options;
  options.Threads = 8;
  const std::vector<unsigned char> all = EncodePng(image, options);
  ASSERT_FALSE(all.empty());
  for (int starts : {0, 1, 3, 7}) {
    int started = 0;
    options.StartThread = [&](std::function<void()> work) {
      if (started == starts)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      ++started;
      return std::thread(std::move(work));
    };
    EXPECT_EQ(EncodePng(image, options), all) << starts << " helpers";
    EXPECT_EQ(started, starts);
  }
}

TEST(PngWriter, KeepsTheResolutionAndRefusesANullImage) {
  test::App();
  QImage image = Picture(40, 40, QImage::Format_RGB32);
  image.setDotsPerMeterX(11811);  // 300 dpi
  image.setDotsPerMeterY(11811);
  const QImage back = Decode(EncodePng(image));
  // PNG stores whole pixels per metre, so the values must match exactly.
  EXPECT_EQ(back.dotsPerMeterX(), 11811);
  EXPECT_EQ(back.dotsPerMeterY(), 11811);
  EXPECT_TRUE(EncodePng(QImage()).empty());
}

TEST(PngWriter, WritesTheFileOrSaysWhyNot) {
  test::App();
  test::TempDir dir;
  const QImage image = Picture(100, 80, QImage::Format_RGB32);
  const std::string file = (dir.path() / "map.png").string();
  EXPECT_EQ(WritePng(image, file), "");
  QImage back(QString::fromStdString(file));
  EXPECT_TRUE(back.convertToFormat(QImage::Format_RGB32) == image);

  EXPECT_NE(WritePng(image, (dir.path() / "no-such-folder" / "map.png").string()), "");
  EXPECT_NE(WritePng(QImage(), (dir.path() / "empty.png").string()), "");
  // A refused image must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.png"));
}

}  // namespace
}  // namespace qx
