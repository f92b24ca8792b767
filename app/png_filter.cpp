#include "app/png_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qx {

namespace {

int PaethPredictor(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int toLeft = std::abs(p - left), toUp = std::abs(p - up), toUpLeft = std::abs(p - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// An unfiltered row that repeats at least two thirds of its bytes is kept as it is
// without trying the filters. The rows of a map picture repeat far more than that (even
// the densest street map leaves fewer than a third new), a photo's rows far less (half
// and more is new), so map pictures pay for no trials.
constexpr std::size_t kPlainShare = 3;

}  // namespace

void FilterPngRow(TPngFilter filter, const unsigned char* row, const unsigned char* above, std::size_t length,
                  int bpp, unsigned char* out) {
  const std::size_t lead = std::min(std::size_t(bpp), length);
  switch (filter) {
    case TPngFilter::None: std::memcpy(out, row, length); return;
    case TPngFilter::Sub:
      std::memcpy(out, row, lead);
      for (std::size_t i = lead; i < length; ++i) out[i] = static_cast<unsigned char>(row[i] - row[i - bpp]);
      return;
    case TPngFilter::Up:
      if (!above) {
        std::memcpy(out, row, length);
        return;
      }
      for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(row[i] - above[i]);
      return;
    case TPngFilter::Average:
      for (std::size_t i = 0; i < length; ++i) {
        const int left = i >= lead ? row[i - bpp] : 0;
        const int up = above ? above[i] : 0;
        out[i] = static_cast<unsigned char>(row[i] - ((left + up) >> 1));
      }
      return;
    case TPngFilter::Paeth:
      for (std::size_t i = 0; i < length; ++i) {
        const int left = i >= lead ? row[i - bpp] : 0;
        const int up = above ? above[i] : 0;
        const int upLeft = above && i >= lead ? above[i - bpp] : 0;
        out[i] = static_cast<unsigned char>(row[i] - PaethPredictor(left, up, upLeft));
      }
      return;
  }
}

TPngRowFilter::TPngRowFilter(std::size_t length, int bpp)
    : length_(length), bpp_(bpp), candidate_(length), candidateAbove_(length), best_(length) {}

namespace {

// Novel for a fixed pixel size, which lets the compiler run the loop over many bytes at once.
template <int Bpp>
std::size_t CountNovel(const unsigned char* filtered, const unsigned char* filteredAbove,
                       std::size_t length) {
  std::size_t novel = 0;
  const std::size_t lead = std::min(std::size_t(Bpp), length);
  for (std::size_t i = 0; i < lead; ++i) novel += !filteredAbove || filtered[i] != filteredAbove[i];
  if (!filteredAbove) {
    for (std::size_t i = lead; i < length; ++i) novel += filtered[i] != filtered[i - Bpp];
    return novel;
  }
  for (std::size_t i = lead; i < length; ++i)
    novel += (filtered[i] != filtered[i - Bpp]) & (filtered[i] != filteredAbove[i]);
  return novel;
}

// What an unfiltered row repeats, counted in one pass: the bytes new both along the row
// and down from the row above, those new along the row, and those new along the row of
// its differences from the row above ("Up").
struct TPlainCounts {
  std::size_t novel = 0, alongPlain = 0, alongUp = 0;
};

template <int Bpp>
TPlainCounts CountPlain(const unsigned char* row, const unsigned char* above, std::size_t length) {
  TPlainCounts c;
  const std::size_t lead = std::min(std::size_t(Bpp), length);
  for (std::size_t i = 0; i < lead; ++i) c.novel += row[i] != above[i];
  c.alongPlain = c.alongUp = lead;
  for (std::size_t i = lead; i < length; ++i) {
    const bool left = row[i] == row[i - Bpp];
    const bool up = row[i] == above[i];
    c.novel += !left & !up;
    c.alongPlain += !left;
    c.alongUp += static_cast<unsigned char>(row[i] - above[i]) !=
                 static_cast<unsigned char>(row[i - Bpp] - above[i - Bpp]);
  }
  return c;
}

}  // namespace

std::size_t TPngRowFilter::Novel(const unsigned char* filtered, const unsigned char* filteredAbove) const {
  switch (bpp_) {
    case 3: return CountNovel<3>(filtered, filteredAbove, length_);
    case 4: return CountNovel<4>(filtered, filteredAbove, length_);
    default: return CountNovel<1>(filtered, filteredAbove, length_);  // a rough count will do
  }
}

TPngFilter TPngRowFilter::Filter(const unsigned char* row, const unsigned char* above,
                                 const unsigned char* twoAbove, unsigned char* out) {
  TPngFilter choice = TPngFilter::None;
  TPlainCounts plain;
  if (!above)
    plain.novel = Novel(row, nullptr);
  else if (bpp_ == 3)
    plain = CountPlain<3>(row, above, length_);
  else if (bpp_ == 4)
    plain = CountPlain<4>(row, above, length_);
  else
    plain = CountPlain<1>(row, above, length_);  // a rough count will do
  if (plain.novel * kPlainShare > length_) {
    std::size_t fewest = plain.novel;
    for (TPngFilter f : {TPngFilter::Sub, TPngFilter::Up, TPngFilter::Average, TPngFilter::Paeth}) {
      FilterPngRow(f, row, above, length_, bpp_, candidate_.data());
      if (above) FilterPngRow(f, above, twoAbove, length_, bpp_, candidateAbove_.data());
      const std::size_t novel = Novel(candidate_.data(), above ? candidateAbove_.data() : nullptr);
      if (novel < fewest) {
        fewest = novel;
        choice = f;
        best_.swap(candidate_);
      }
    }
  } else if (above && 3 * plain.alongUp < 2 * plain.alongPlain) {
    // Deflate at its fastest levels looks back only a few places for a match and often
    // misses the one in the row above: a row that repeats the row above over detail
    // (lettering, many thin lines) packs smaller as its differences from it, whose zeros
    // repeat right beside each other.
    choice = TPngFilter::Up;
    FilterPngRow(TPngFilter::Up, row, above, length_, bpp_, best_.data());
  }
  out[0] = static_cast<unsigned char>(choice);
  std::memcpy(out + 1, choice == TPngFilter::None ? row : best_.data(), length_);
  return choice;
}

}  // namespace qx
