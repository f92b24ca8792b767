// Bit sets in their block form: a u16 byte count followed by the data bytes.
// Bit i is bit (i mod 8), least significant first, of data byte i / 8.
// Every operation checks its index against the data it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qx {

class TBitSet {
public:
  // A set whose data is byteCount zero bytes.
  explicit TBitSet(std::uint16_t byteCount);

  std::uint16_t ByteCount() const;
  std::uint8_t* Data() { return block_.data() + 2; }
  const std::uint8_t* Data() const { return block_.data() + 2; }
  // The whole block, byte count first, as it is handed around.
  std::span<const std::uint8_t> Block() const { return block_; }

private:
  std::vector<std::uint8_t> block_;
};

// A set for n bits: ByteCount = n / 8 + 1, data zeroed. A negative n counts as 0;
// an n whose byte count does not fit 16 bits throws std::length_error.
std::unique_ptr<TBitSet> CreateSet(int n);
void FreeSet(std::unique_ptr<TBitSet>& s);

void SetAll(TBitSet& s);
void InvertAll(TBitSet& s);
// An index outside the data bytes reads as false and is ignored by the writers.
bool TestBit(const TBitSet& s, int i);
void IncludeBit(TBitSet& s, int i);
void ExcludeBit(TBitSet& s, int i);
void ToggleBit(TBitSet& s, int i);
// Copies the data bytes both sets hold; dest keeps its own size and any bytes past src's.
void AssignSet(TBitSet& dest, const TBitSet& src);

}  // namespace qx
