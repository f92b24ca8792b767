// The row filters of a PNG picture and the choice of one per row.
//
// Deflate packs what repeats. A map picture repeats its few flat colours across rows and
// along them, and unfiltered rows keep those repeats as they are: a difference filter
// there only turns a repeated colour into differences that no longer repeat. A photo or
// a shaded relief repeats its differences rather than its colours, and there a filter
// pays. Each row therefore takes the filter whose output repeats the most, counted as the
// bytes that match neither the byte a pixel before nor the byte of the row above in the
// same filter's output; unfiltered rows win ties. Rows that repeat that much unfiltered
// take "Up" only where it leaves far fewer changes along the row.
#pragma once

#include <cstddef>
#include <vector>

namespace qx {

enum class TPngFilter : unsigned char { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// `row` filtered by `filter` into `out` (length bytes each; bpp bytes per pixel). `above`
// is the row above, or null for the first row.
void FilterPngRow(TPngFilter filter, const unsigned char* row, const unsigned char* above, std::size_t length,
                  int bpp, unsigned char* out);

// Chooses and applies the filter of each row; keeps the scratch rows between calls.
class TPngRowFilter {
public:
  TPngRowFilter(std::size_t length, int bpp);
  // Writes the chosen filter's byte and `row` filtered by it (length + 1 bytes) to `out`.
  // `above` and `twoAbove` are the rows above it, null where the picture has none: the
  // choice depends on these three rows alone, so that any share of rows filters the
  // rows it starts on as the share before would.
  TPngFilter Filter(const unsigned char* row, const unsigned char* above, const unsigned char* twoAbove,
                    unsigned char* out);

private:
  // The bytes of `filtered` that repeat neither the byte one pixel before nor the byte
  // of `filteredAbove` (null: no row above) at the same place.
  std::size_t Novel(const unsigned char* filtered, const unsigned char* filteredAbove) const;

  std::size_t length_;
  int bpp_;
  std::vector<unsigned char> candidate_, candidateAbove_, best_;
};

}  // namespace qx
