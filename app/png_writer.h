// Writes a picture as a PNG file with its rows compressed on several threads: each share
// of rows is filtered and deflated on its own and ends on a byte boundary, so that the
// shares join into the one zlib stream a PNG holds (in one IDAT chunk). Each share
// starts deflate on the rows above it and each row takes the filter that pays for it
// (app/png_filter.h), so the file is about as small as one deflate over the whole image.
#pragma once

#include <QImage>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qx {

// Starts `work` on a thread of its own, or throws std::system_error as std::thread does
// when the system has none to give.
using TThreadStart = std::function<std::thread(std::function<void()> work)>;

struct TPngOptions {
  // Threads that compress: 0 takes every core (at most kMostThreads), 1 compresses here.
  int Threads = 0;
  // zlib's level: 1 is the fastest, which loses little on a map picture.
  int Level = 1;
  // How the helpers are started (empty: std::thread). The rows no helper could be started
  // for are compressed on the calling thread.
  TThreadStart StartThread;
  static constexpr int kMostThreads = 16;
};

// The PNG file of `image` as bytes: 8-bit RGB, or RGBA when the image has an alpha
// channel; its dots per metre are kept. An empty vector for a null image. Throws
// std::runtime_error naming the picture's size when there is no memory to compress it.
std::vector<unsigned char> EncodePng(const QImage& image, const TPngOptions& options = {});

// Writes EncodePng's bytes to `file` whole or not at all (WriteOutputFile). Answers an
// empty string, or why the file could not be written, naming it.
std::string WritePng(const QImage& image, const std::string& file, const TPngOptions& options = {});

}  // namespace qx
