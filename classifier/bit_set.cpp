/*
 * Builds bit sets and changes them in place. The size lives only in the first two bytes of the
 * block, so loops, copies and index checks ask ByteCount() for their bound. The single-bit
 * functions share InRange and Mask.
 */
#include "classifier/bit_set.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "classifier/binary_io.h"

namespace qx {

TBitSet::TBitSet(std::uint16_t byteCount) : block_(std::size_t(byteCount) + 2, 0) {
  PutU16(block_.data(), byteCount);
}

std::uint16_t TBitSet::ByteCount() const { return GetU16(block_.data()); }

std::unique_ptr<TBitSet> CreateSet(int n) {
  if (n < 0) n = 0;
  const long bytes = long(n) / 8 + 1;
  // The largest n that fits is 524279, giving 65535 bytes; 524280 would need 65536.
  if (bytes > 0xFFFF)
    throw std::length_error("bit set of " + std::to_string(n) + " bits exceeds 65535 bytes");
  return std::make_unique<TBitSet>(std::uint16_t(bytes));
}

void FreeSet(std::unique_ptr<TBitSet>& s) { s.reset(); }

// Whole bytes are filled, so spare bits past n are set too: 10 bits take 2 bytes, and 16 bits
// become 1.
void SetAll(TBitSet& s) { std::memset(s.Data(), 0xFF, s.ByteCount()); }

void InvertAll(TBitSet& s) {
  std::uint8_t* d = s.Data();
  for (std::uint16_t i = 0; i < s.ByteCount(); ++i) d[i] = std::uint8_t(~d[i]);
}

namespace {
// The sign test is needed: -1 / 8 is 0, which would pass as byte 0.
bool InRange(const TBitSet& s, int i) { return i >= 0 && i / 8 < int(s.ByteCount()); }
std::uint8_t Mask(int i) { return std::uint8_t(1u << (i % 8)); }
}  // namespace

bool TestBit(const TBitSet& s, int i) { return InRange(s, i) && (s.Data()[i / 8] & Mask(i)); }

void IncludeBit(TBitSet& s, int i) {
  if (InRange(s, i)) s.Data()[i / 8] |= Mask(i);
}

void ExcludeBit(TBitSet& s, int i) {
  if (InRange(s, i)) s.Data()[i / 8] &= std::uint8_t(~Mask(i));
}

void ToggleBit(TBitSet& s, int i) {
  if (InRange(s, i)) s.Data()[i / 8] ^= Mask(i);
}

void AssignSet(TBitSet& dest, const TBitSet& src) {
  if (&dest == &src) return;
  std::memcpy(dest.Data(), src.Data(), std::min(dest.ByteCount(), src.ByteCount()));
}

}  // namespace qx
