#include "mapdata/name_search.h"

#include <algorithm>

#include "mapdata/name_fold.h"

namespace qx {
namespace {

// Whether some beginning of word is at most one edit from typed (both as characters),
// the first two letters kept: a word is looked for by how it begins.
bool WithinOneEdit(const std::vector<char32_t>& typed, const std::vector<char32_t>& word) {
  const std::size_t n = typed.size();
  if (word.size() + 1 < n || n < 2 || word.size() < 2 || typed[0] != word[0] || typed[1] != word[1])
    return false;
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

void TNameSearch::Candidates(std::string_view word, bool typos, std::vector<std::uint32_t>& out) const {
  const auto [lo, hi] = PrefixRange(word);
  if (!typos) {
    for (std::size_t i = lo; i < hi; ++i) out.push_back(words_[i].Entry);
    return;
  }
  std::vector<char32_t> typed, w;
  DecodeUtf8(word, typed);
  if (typed.size() < kTypoLetters) return;
  // A letter forgiven after the first two: the words that begin as the text does.
  std::size_t lead = 0;
  for (int letters = 0; letters < 2 && lead < word.size(); ++letters) {
    ++lead;
    while (lead < word.size() && (std::uint8_t(word[lead]) & 0xC0) == 0x80) ++lead;
  }
  const auto [flo, fhi] = PrefixRange(word.substr(0, lead));
  for (std::size_t i = flo; i < fhi; ++i) {
    if (i >= lo && i < hi) continue;
    DecodeUtf8(WordText(words_[i]), w);
    if (WithinOneEdit(typed, w)) out.push_back(words_[i].Entry);
  }
}

namespace {

// The best match of a typed word among the words of key (see MatchWord); typos: a
// letter may be forgiven.
int BestMatch(std::string_view typed, std::string_view key, bool typos) {
  int best = 0;
  for (std::size_t start = 0; start < key.size();) {
    std::size_t end = key.find(' ', start);
    if (end == std::string_view::npos) end = key.size();
    const std::string_view w = key.substr(start, end - start);
    if (w.size() >= typed.size() && w.compare(0, typed.size(), typed) == 0) {
      if (w.size() == typed.size()) return 3;
      best = 2;
    }
    start = end + 1;
  }
  if (best > 0 || !typos) return best;
  for (std::string_view w : KeyWords(key))
    if (MatchWord(typed, w) == 1) return 1;
  return 0;
}

// Whether every typed word begins a word of key; typo tells whether a letter was forgiven.
bool MatchesAll(const std::vector<std::string_view>& typed, std::string_view key, bool typos, bool& typo) {
  typo = false;
  for (std::string_view t : typed) {
    const int m = BestMatch(t, key, typos);
    if (m == 0) return false;
    typo = typo || m == 1;
  }
  return true;
}

}  // namespace

std::vector<TNameHit> TNameSearch::Find(std::string_view text, double east, double north,
                                        std::size_t limit) const {
  std::vector<TNameHit> hits;
  if (index_.Empty() || limit == 0) return hits;
  const std::string folded = FoldName(text);
  const std::vector<std::string_view> typed = KeyWords(folded);
  if (typed.empty()) return hits;
  // The candidates come from the typed word that begins the fewest words.
  std::size_t lead = 0, fewest = std::size_t(-1);
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const auto [lo, hi] = PrefixRange(typed[i]);
    if (hi - lo < fewest) fewest = hi - lo, lead = i;
  }
  struct Scored {
    TNameHit hit;
    int size;  // settlement rank, or a large number for what is no settlement
    double distance;
  };
  std::vector<Scored> scored;
  std::vector<bool> seen(index_.Size(), false);
  std::vector<std::uint32_t> entries;
  // Names as typed first; the forgiving pass only when they leave room in the list.
  for (const bool typos : {false, true}) {
    if (typos && scored.size() >= limit) break;
    entries.clear();
    Candidates(typed[lead], typos, entries);
    if (typos)  // the lead word matched as typed in none of these, but others may forgive
      for (std::size_t i = 0; i < typed.size(); ++i)
        if (i != lead) Candidates(typed[i], true, entries);
    for (std::uint32_t e : entries) {
      if (seen[e]) continue;
      const std::string_view key = index_.Key(e);
      // One typed word found its candidates: it alone needs no second look.
      bool typo = typos;
      if ((typed.size() > 1 || typos) && !MatchesAll(typed, key, typos, typo)) continue;
      if (typos && !typo) continue;
      seen[e] = true;
      const TNameIndex::Entry& r = index_.At(e);
      const double cx = (double(r.Bounds.East0) + r.Bounds.East1) / 2 - east;
      const double cy = (double(r.Bounds.North0) + r.Bounds.North1) / 2 - north;
      const int size = IsSettlementKind(r.Kind) ? int(r.Rank) : 1 << 20;
      scored.push_back({{e, key == folded, typo}, size, cx * cx + cy * cy});
    }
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
