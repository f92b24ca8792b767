#include "mapdata/name_search.h"

#include <algorithm>
#include <cmath>

#include "mapdata/name_fold.h"

namespace qx {
namespace {

// Whether some beginning of word is at most one edit from typed (both as characters),
// the first letter kept: a word is looked for by how it begins.
bool WithinOneEdit(const std::vector<char32_t>& typed, const std::vector<char32_t>& word) {
  const std::size_t n = typed.size();
  if (word.size() + 1 < n || n == 0 || word.empty() || typed[0] != word[0]) return false;
  // The same letters up to the first difference.
  std::size_t i = 0;
  while (i < n && i < word.size() && typed[i] == word[i]) ++i;
  if (i == n) return true;
  auto rest = [&](std::size_t t, std::size_t w) {  // typed[t..] a beginning of word[w..]
    if (t == n) return true;
    if (w > word.size() || n - t > word.size() - w) return false;
    return std::equal(typed.begin() + long(t), typed.end(), word.begin() + long(w));
  };
  return rest(i + 1, i + 1) || rest(i + 1, i) || rest(i, i + 1) || i + 1 == n;
}

}  // namespace

int MatchWord(std::string_view typed, std::string_view word) {
  if (typed.empty()) return 0;
  if (word.size() >= typed.size() && word.compare(0, typed.size(), typed) == 0)
    return word.size() == typed.size() ? 3 : 2;
  thread_local std::vector<char32_t> t, w;
  DecodeUtf8(typed, t);
  if (t.size() < TNameSearch::kTypoLetters) return 0;
  DecodeUtf8(word, w);
  return WithinOneEdit(t, w) ? 1 : 0;
}

TNameSearch::TNameSearch(const TNameIndex& index) : index_(index) {
  for (std::uint32_t e = 0; e < index.Size(); ++e) {
    const std::string_view key = index.Key(e);
    const std::uint32_t base = index.At(e).KeyOffset;
    for (std::string_view w : KeyWords(key))
      words_.push_back({base + std::uint32_t(w.data() - key.data()), std::uint16_t(w.size()), e});
  }
  std::sort(words_.begin(), words_.end(), [this](const Word& a, const Word& b) {
    const int c = WordText(a).compare(WordText(b));
    return c < 0 || (c == 0 && a.Entry < b.Entry);
  });
}

std::string_view TNameSearch::WordText(const Word& w) const {
  return index_.Text().substr(w.Offset, w.Length);
}

std::pair<std::size_t, std::size_t> TNameSearch::PrefixRange(std::string_view prefix) const {
  auto lo = std::lower_bound(words_.begin(), words_.end(), prefix,
                             [this](const Word& w, std::string_view p) { return WordText(w) < p; });
  auto hi = std::upper_bound(lo, words_.end(), prefix, [this](std::string_view p, const Word& w) {
    return WordText(w).substr(0, p.size()) > p;
  });
  return {std::size_t(lo - words_.begin()), std::size_t(hi - words_.begin())};
}

void TNameSearch::Candidates(std::string_view word, std::vector<std::uint32_t>& out) const {
  const auto [lo, hi] = PrefixRange(word);
  for (std::size_t i = lo; i < hi; ++i) out.push_back(words_[i].Entry);
  std::vector<char32_t> typed;
  DecodeUtf8(word, typed);
  if (typed.size() < kTypoLetters) return;
  // A letter forgiven anywhere but in the first: the words that begin as the text does.
  std::size_t lead = 1;
  while (lead < word.size() && (std::uint8_t(word[lead]) & 0xC0) == 0x80) ++lead;
  const auto [flo, fhi] = PrefixRange(word.substr(0, lead));
  std::vector<char32_t> w;
  for (std::size_t i = flo; i < fhi; ++i) {
    if (i >= lo && i < hi) continue;
    DecodeUtf8(WordText(words_[i]), w);
    if (WithinOneEdit(typed, w)) out.push_back(words_[i].Entry);
  }
}

std::vector<TNameHit> TNameSearch::Find(std::string_view text, double east, double north,
                                        std::size_t limit) const {
  std::vector<TNameHit> hits;
  if (index_.Empty() || limit == 0) return hits;
  const std::string folded = FoldName(text);
  std::vector<std::string_view> typed = KeyWords(folded);
  if (typed.empty()) return hits;
  // The candidates come from the longest typed word: it narrows the most.
  std::size_t lead = 0;
  for (std::size_t i = 1; i < typed.size(); ++i)
    if (typed[i].size() > typed[lead].size()) lead = i;
  std::vector<std::uint32_t> entries;
  Candidates(typed[lead], entries);
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());

  struct Scored {
    TNameHit hit;
    int size;  // settlement rank, or a large number for what is no settlement
    double distance;
  };
  std::vector<Scored> scored;
  for (std::uint32_t e : entries) {
    const std::string_view key = index_.Key(e);
    const std::vector<std::string_view> words = KeyWords(key);
    bool all = true, typo = false;
    for (std::string_view t : typed) {
      int best = 0;
      for (std::string_view w : words) best = std::max(best, MatchWord(t, w));
      if (best == 0) {
        all = false;
        break;
      }
      typo = typo || best == 1;
    }
    if (!all) continue;
    const TNameIndex::Entry& r = index_.At(e);
    const double cx = (double(r.Bounds.East0) + r.Bounds.East1) / 2 - east;
    const double cy = (double(r.Bounds.North0) + r.Bounds.North1) / 2 - north;
    const int size = IsSettlementKind(r.Kind) ? int(r.Rank) : 1 << 20;
    scored.push_back({{e, key == folded, typo}, size, std::hypot(cx, cy)});
  }
  auto before = [](const Scored& a, const Scored& b) {
    if (a.hit.Exact != b.hit.Exact) return a.hit.Exact;
    if (a.hit.Typo != b.hit.Typo) return !a.hit.Typo;
    if (a.size != b.size) return a.size < b.size;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.hit.Entry < b.hit.Entry;
  };
  const std::size_t n = std::min(limit, scored.size());
  std::partial_sort(scored.begin(), scored.begin() + long(n), scored.end(), before);
  for (std::size_t i = 0; i < n; ++i) hits.push_back(scored[i].hit);
  return hits;
}

std::string TNameSearch::Describe(std::uint32_t entry) const {
  const TNameIndex::Entry& r = index_.At(entry);
  std::string s(index_.Name(entry));
  s += " — ";
  s += NameKindWord(r.Kind);
  if (r.Place >= 0) {
    s += ", ";
    s += index_.Name(std::size_t(r.Place));
  }
  return s;
}

}  // namespace qx
