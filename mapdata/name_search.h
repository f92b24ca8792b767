// The search over a name index: what a user types is folded as the names' keys are,
// and every typed word must begin some word of the name ("Bendern" finds
// "Gamprin-Bendern"); a typed word of five letters or more may differ from the name's
// word by one letter after its first two (left out, added or another). Names equal to the text come first,
// then settlements by size, then what lies nearest to the view's centre.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/name_index.h"

namespace qx {

struct TNameHit {
  std::uint32_t Entry = 0;
  bool Exact = false;  // the whole name, as folded, is the typed text
  bool Typo = false;   // a typed word matched only with a letter forgiven
};

class TNameSearch {
public:
  // The index must outlive the search; its words are sorted here once.
  explicit TNameSearch(const TNameIndex& index);

  // At most limit hits for text, ordered as above; east, north: the view's centre.
  std::vector<TNameHit> Find(std::string_view text, double east, double north, std::size_t limit) const;

  // The text shown for a hit: "Rheinstrasse — улица, Vaduz" (UTF-8).
  std::string Describe(std::uint32_t entry) const;
  const TNameIndex& Index() const { return index_; }

  // Typed words from this many letters on may hold one wrong letter.
  static constexpr std::size_t kTypoLetters = 5;

private:
  struct Word {
    std::uint32_t Offset;  // into the index's text
    std::uint16_t Length;
    std::uint32_t Entry;
  };
  std::string_view WordText(const Word& w) const;
  // The words beginning with prefix, as a range of words_.
  std::pair<std::size_t, std::size_t> PrefixRange(std::string_view prefix) const;
  // The entries with a word that word begins, or (typos) that it begins with one letter
  // forgiven but not as typed.
  void Candidates(std::string_view word, bool typos, std::vector<std::uint32_t>& out) const;

  const TNameIndex& index_;
  std::vector<Word> words_;  // every word of every key, sorted by its bytes
};

// How a typed (folded) word meets a word of a name: 3 the same word, 2 its beginning,
// 1 its beginning with one letter after the first two forgiven (typed words of
// kTypoLetters letters or more),
// 0 not at all.
int MatchWord(std::string_view typed, std::string_view word);

}  // namespace qx
