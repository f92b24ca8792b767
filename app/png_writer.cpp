#include "app/png_writer.h"

#include <zlib.h>

#include <QIODevice>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "app/output_file.h"
#include "app/png_filter.h"

namespace qx {

namespace {

// Fewer rows than this are not worth a thread of their own.
constexpr int kMinShareRows = 32;
// Rows are handed to zlib in batches of about this many bytes.
constexpr std::size_t kBatchBytes = 64 * 1024;
// How far back deflate may look for a match.
constexpr std::size_t kDeflateWindow = 32 * 1024;

void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v >> 24));
  out.push_back(static_cast<unsigned char>(v >> 16));
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

void PutChunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data,
              std::size_t length) {
  PutU32(out, std::uint32_t(length));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (length) out.insert(out.end(), data, data + length);
  const uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
  PutU32(out, std::uint32_t(crc));
}

// Bytes of a stream that lie apart in memory.
struct TPiece {
  const unsigned char* data;
  std::size_t size;
};

// The picture's zlib stream as IDAT chunks: one, unless it is longer than a chunk may be.
void PutStreamChunks(std::vector<unsigned char>& out, const std::vector<TPiece>& pieces) {
  constexpr std::size_t kMostChunk = 0x7FFFFFFF;
  std::size_t remaining = 0;
  for (const TPiece& p : pieces) remaining += p.size;
  std::size_t piece = 0, offset = 0;
  while (remaining > 0) {
    const std::size_t length = std::min(remaining, kMostChunk);
    PutU32(out, std::uint32_t(length));
    const std::size_t start = out.size();
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    for (std::size_t left = length; left > 0;) {
      const TPiece& p = pieces[piece];
      const std::size_t n = std::min(left, p.size - offset);
      out.insert(out.end(), p.data + offset, p.data + offset + n);
      left -= n;
      offset += n;
      if (offset == p.size) {
        ++piece;
        offset = 0;
      }
    }
    PutU32(out, std::uint32_t(crc32_z(0L, out.data() + start, out.size() - start)));
    remaining -= length;
  }
}

// One row's bytes in PNG order (R, G, B[, A]).
void RowBytes(const QImage& image, int y, bool alpha, unsigned char* out) {
  const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
  const int w = image.width();
  if (alpha) {
    for (int x = 0; x < w; ++x, out += 4) {
      const QRgb v = line[x];
      out[0] = static_cast<unsigned char>(qRed(v));
      out[1] = static_cast<unsigned char>(qGreen(v));
      out[2] = static_cast<unsigned char>(qBlue(v));
      out[3] = static_cast<unsigned char>(qAlpha(v));
    }
  } else {
    for (int x = 0; x < w; ++x, out += 3) {
      const QRgb v = line[x];
      out[0] = static_cast<unsigned char>(qRed(v));
      out[1] = static_cast<unsigned char>(qGreen(v));
      out[2] = static_cast<unsigned char>(qBlue(v));
    }
  }
}

// The rows first..last-1 as raw deflate data ending on a byte boundary; the last share
// ends the stream.
struct Share {
  int first = 0;
  int last = 0;
  bool final = false;
  // Room for the worst case, left uninitialised: only the pages deflate writes are
  // touched, a small part of it for a map picture.
  std::unique_ptr<unsigned char[]> data;
  std::size_t size = 0;
  uLong adler = 1;
  std::size_t rawLength = 0;
  bool ok = true;
  bool outOfMemory = false;
};

// The rows of `image` as the stream holds them, each with the filter byte it was given.
class TRowSource {
public:
  TRowSource(const QImage& image, bool alpha)
      : image_(image),
        alpha_(alpha),
        length_(std::size_t(image.width()) * (alpha ? 4u : 3u)),
        filter_(length_, alpha ? 4 : 3),
        rows_{std::vector<unsigned char>(length_), std::vector<unsigned char>(length_),
              std::vector<unsigned char>(length_)} {}
  std::size_t Length() const { return length_; }
  // Row y filtered into out (Length() + 1 bytes); rows come in order from `Start(y)`.
  void Start(int y) {
    next_ = y;
    for (int k = 1; k <= 2; ++k)
      if (y - k >= 0) RowBytes(image_, y - k, alpha_, Row(y - k));
  }
  void Next(unsigned char* out) {
    const int y = next_++;
    unsigned char* row = Row(y);
    RowBytes(image_, y, alpha_, row);
    filter_.Filter(row, y >= 1 ? Row(y - 1) : nullptr, y >= 2 ? Row(y - 2) : nullptr, out);
  }

private:
  unsigned char* Row(int y) { return rows_[std::size_t(y % 3)].data(); }

  const QImage& image_;
  bool alpha_;
  std::size_t length_;
  TPngRowFilter filter_;
  std::vector<unsigned char> rows_[3];
  int next_ = 0;
};

// A share that does not start the picture starts deflate on the filtered rows just above
// it, as the share before ends: its first rows then match what lies above them, as one
// deflate over the whole picture would have them do.
bool StartFromRowsAbove(const QImage& image, bool alpha, int first, z_stream& z) {
  if (first == 0) return true;
  TRowSource source(image, alpha);
  const std::size_t stride = source.Length() + 1;
  const int rows = int(std::min<std::size_t>(std::size_t(first), (kDeflateWindow + stride - 1) / stride));
  std::vector<unsigned char> above(std::size_t(rows) * stride);
  source.Start(first - rows);
  for (int k = 0; k < rows; ++k) source.Next(above.data() + std::size_t(k) * stride);
  const std::size_t keep = std::min(above.size(), kDeflateWindow);
  return deflateSetDictionary(&z, above.data() + above.size() - keep, uInt(keep)) == Z_OK;
}

void CompressRows(const QImage& image, bool alpha, int level, Share& share) {
  TRowSource source(image, alpha);
  const std::size_t length = source.Length();
  const int rows = share.last - share.first;
  share.rawLength = std::size_t(rows) * (length + 1);
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    share.ok = false;
    return;
  }
  if (!StartFromRowsAbove(image, alpha, share.first, z)) {
    share.ok = false;
    deflateEnd(&z);
    return;
  }
  const std::size_t room = deflateBound(&z, uLong(share.rawLength)) + 16;
  share.data.reset(new unsigned char[room]);
  z.next_out = share.data.get();
  z.avail_out = uInt(room);

  source.Start(share.first);
  const int batchRows = std::max<int>(1, int(kBatchBytes / (length + 1)));
  std::vector<unsigned char> batch(std::size_t(batchRows) * (length + 1));
  uLong adler = adler32(0L, nullptr, 0);
  for (int y = share.first; y < share.last;) {
    const int n = std::min(batchRows, share.last - y);
    for (int k = 0; k < n; ++k, ++y) source.Next(batch.data() + std::size_t(k) * (length + 1));
    const std::size_t bytes = std::size_t(n) * (length + 1);
    adler = adler32(adler, batch.data(), uInt(bytes));
    z.next_in = batch.data();
    z.avail_in = uInt(bytes);
    const bool end = y >= share.last;
    const int flush = !end ? Z_NO_FLUSH : share.final ? Z_FINISH : Z_SYNC_FLUSH;
    const int result = deflate(&z, flush);
    if (result == Z_STREAM_ERROR || z.avail_in != 0 || (flush == Z_FINISH && result != Z_STREAM_END)) {
      share.ok = false;
      break;
    }
  }
  share.size = room - z.avail_out;
  share.adler = adler;
  deflateEnd(&z);
}

// On a helper thread nothing may escape: a share without memory says so instead.
void CompressShare(const QImage& image, bool alpha, int level, Share& share) {
  try {
    CompressRows(image, alpha, level, share);
  } catch (const std::bad_alloc&) {
    share.data.reset();
    share.ok = false;
    share.outOfMemory = true;
  }
}

[[noreturn]] void NoMemoryFor(const QImage& image) {
  throw std::runtime_error("не хватает памяти, чтобы записать в PNG рисунок " +
                           std::to_string(image.width()) + "×" + std::to_string(image.height()) + " точек");
}

std::thread StartStdThread(std::function<void()> work) { return std::thread(std::move(work)); }

int ThreadsFor(const TPngOptions& options) {
  const int threads = options.Threads > 0 ? options.Threads : QThread::idealThreadCount();
  return std::clamp(threads, 1, TPngOptions::kMostThreads);
}

}  // namespace

std::vector<unsigned char> EncodePng(const QImage& source, const TPngOptions& options) {
  if (source.isNull()) return {};
  const bool alpha = source.hasAlphaChannel();
  const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  const QImage image = source.format() == format ? source : source.convertToFormat(format);
  if (image.isNull()) NoMemoryFor(source);
  const int height = image.height();

  const int count = std::max(1, std::min(ThreadsFor(options), height / kMinShareRows));
  std::vector<Share> shares(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Share& s = shares[std::size_t(i)];
    s.first = int((long long)height * i / count);
    s.last = int((long long)height * (i + 1) / count);
    s.final = i == count - 1;
  }
  const int level = std::clamp(options.Level, 1, 9);
  // Each share goes to whichever thread takes it first; when the system starts fewer
  // helpers than asked for (or none), those that did start and this one do the rest.
  std::atomic<int> next{0};
  auto compress = [&] {
    for (int i; (i = next.fetch_add(1)) < count;) CompressShare(image, alpha, level, shares[std::size_t(i)]);
  };
  std::vector<std::thread> helpers;
  helpers.reserve(std::size_t(count));
  const TThreadStart& start = options.StartThread ? options.StartThread : StartStdThread;
  try {
    for (int i = 1; i < count; ++i) helpers.push_back(start(compress));
  } catch (const std::system_error&) {
  }
  compress();
  for (std::thread& t : helpers)
    if (t.joinable()) t.join();

  for (const Share& s : shares)
    if (s.outOfMemory) NoMemoryFor(image);
  std::vector<unsigned char> out;
  std::size_t total = 96;
  for (const Share& s : shares) total += s.size;
  try {
    out.reserve(total);
  } catch (const std::bad_alloc&) {
    NoMemoryFor(image);
  }
  static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), std::begin(kSignature), std::end(kSignature));

  std::vector<unsigned char> header;
  PutU32(header, std::uint32_t(image.width()));
  PutU32(header, std::uint32_t(height));
  header.push_back(8);              // bits per sample
  header.push_back(alpha ? 6 : 2);  // RGBA or RGB
  header.push_back(0);              // deflate
  header.push_back(0);              // filter method 0 (five filters)
  header.push_back(0);              // not interlaced
  PutChunk(out, "IHDR", header.data(), header.size());
  if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
    std::vector<unsigned char> phys;
    PutU32(phys, std::uint32_t(image.dotsPerMeterX()));
    PutU32(phys, std::uint32_t(image.dotsPerMeterY()));
    phys.push_back(1);  // per metre
    PutChunk(out, "pHYs", phys.data(), phys.size());
  }

  // The zlib stream: its header, the shares' deflate data in row order, the checksum of
  // all filtered rows.
  static constexpr unsigned char kZlibHeader[] = {0x78, 0x01};
  uLong adler = adler32(0L, nullptr, 0);
  std::vector<TPiece> stream = {{kZlibHeader, sizeof kZlibHeader}};
  for (const Share& s : shares) {
    if (!s.ok) return {};
    stream.push_back({s.data.get(), s.size});
    adler = adler32_combine(adler, s.adler, z_off_t(s.rawLength));
  }
  std::vector<unsigned char> checksum;
  PutU32(checksum, std::uint32_t(adler));
  stream.push_back({checksum.data(), checksum.size()});
  PutStreamChunks(out, stream);
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

std::string WritePng(const QImage& image, const std::string& file, const TPngOptions& options) {
  const std::vector<unsigned char> bytes = EncodePng(image, options);
  if (bytes.empty()) return "no picture";
  try {
    WriteOutputFile(file, [&bytes](QIODevice& out, std::string*) {
      return out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
             qint64(bytes.size());
    });
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace qx
