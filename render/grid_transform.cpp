#include "render/grid_transform.h"

#include <algorithm>

#include "platform/canvas.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx {

void TGridTransform::ToPixels(TPoint* points, int count) const {
  int i = 0;
  if (std::isfinite(ColumnScale) && std::isfinite(ColumnOffset) && std::isfinite(RowScale) &&
      std::isfinite(RowOffset)) {
#if defined(__SSE2__)
    // Two points per step, x in the low lane: x * ColumnScale + ColumnOffset and
    // y * -RowScale + RowOffset (which equals RowOffset - y * RowScale exactly), held to
    // the 16-bit range and rounded half to even by the conversion, as lrint rounds.
    const __m128d scale = _mm_set_pd(-RowScale, ColumnScale);
    const __m128d offset = _mm_set_pd(RowOffset, ColumnOffset);
    const __m128d low = _mm_set1_pd(-32768.0), high = _mm_set1_pd(32767.0);
    for (; i + 2 <= count; i += 2) {
      __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(points + i));
      v = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
      __m128d a = _mm_cvtepi32_pd(v);
      __m128d b = _mm_cvtepi32_pd(_mm_srli_si128(v, 8));
      a = _mm_min_pd(_mm_max_pd(_mm_add_pd(_mm_mul_pd(a, scale), offset), low), high);
      b = _mm_min_pd(_mm_max_pd(_mm_add_pd(_mm_mul_pd(b, scale), offset), low), high);
      const __m128i r = _mm_unpacklo_epi64(_mm_cvtpd_epi32(a), _mm_cvtpd_epi32(b));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(points + i), _mm_packs_epi32(r, r));
    }
#endif
  }
  for (; i < count; ++i) points[i] = TPoint{GridXToColumn(points[i].x), GridYToRow(points[i].y)};
}

}  // namespace qx
