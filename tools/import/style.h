// An import style: which source features become which classes, with each class's
// code, kind, name, scales, drawing fields and attributes. Read from a JSON file; the
// README describes every field.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "classifier/draw_rules.h"
#include "tools/import/errors.h"

namespace qx::import {

// A style file that cannot be used. what() names the file and, where known, the
// entry ("class 12 (41000000)", "attribute 3") and what is wrong.
class StyleError : public InputError {
public:
  using InputError::InputError;
};

// Which features of which source layers a class takes: the layers by name (empty =
// every layer) and an OGR SQL WHERE expression (empty = every feature).
struct Selector {
  std::vector<std::string> layers;
  std::string where;
  bool Takes(const std::string& layer) const;
};

// One source field that becomes an attribute of the class's objects.
struct AttrMapping {
  std::string code;   // two characters, an attribute of the style
  std::string field;  // source field name
};

struct StyleAttribute {
  std::string code;           // two characters
  std::string name;           // UTF-8, at most 30 characters in CP1251
  char type = 'T';            // 'N', 'T' or 'C'
  std::string thousandsCode;  // 'N': the attribute that takes values over 65535 in thousands
};

struct StyleSymbol {
  std::string name;
  std::uint8_t anchorX = 0, anchorY = 0;
  std::array<std::uint16_t, 16> rows{};  // bit j = column j
};

// Sea: the water side of coastlines; Country: the outline that "clip" found.
enum class Derive { None, Sea, Country };

struct StyleClass {
  std::string code;       // eight digits
  std::uint8_t kind = 0;  // 1 point, 2 line, 3 area, 4 text
  std::string name;       // UTF-8
  // Scale numbers (rounded square roots of the denominators the style gives).
  std::uint16_t minScale = 0, maxScale = 65535, thinScale = 0;
  std::uint32_t minDenominator = 0;  // as given, for the generalisation
  std::uint64_t maxDenominator = 0;  // 0 = no upper limit
  std::uint8_t color = 0, symbol = 0, pen = 0, width = 1, fill = 0, outline = 0, fontStyle = 0, fontSize = 0;
  std::vector<Selector> select;
  std::vector<std::string> nameFields;  // first non-empty one names the object
  std::vector<AttrMapping> attributes;
  double pointRadius = 0;  // area classes: a point feature becomes a round area of this radius (m)
  // A place point that finds no outline, built-up area or houses within pointRadius is a
  // round mark of this radius (m) at the point rather than a disk of pointRadius; 0: the disk.
  double pointMark = 0;
  // attributes[languageAt] and [languageAt + 1], when languageAt >= 0: no attributes of
  // the map but the name's German name and language tag, read to spell the name.
  int languageAt = -1;
  // attributes[levelAt], when levelAt >= 0: the administrative level ("main_division"
  // names its field); the class keeps only the country's main division (divisions.h).
  int levelAt = -1;
  double labelSpacing = 20000;  // text classes: one label of a name per this many metres
  Derive derive = Derive::None;
  bool overview = false;
  bool clip = true;
  // A country cut into sheets keeps the class whole in the country sheet at every scale
  // (borders): it is never copied into the detail sheets. Settlements always are.
  bool once = false;
  std::string entry;  // "class 12 (41000000)", for messages
};

// What OpenStreetMap's licence asks every map of its data to show.
inline constexpr char kOsmCredit[] = "© OpenStreetMap contributors";

// The source fields that tell a name's language ("name_language"): its German name
// (the same text: the name is German) and its language tag.
struct NameLanguageFields {
  std::string germanName, languageTag;
};

struct Style {
  std::string file;  // where it was read from
  // The credits of the sources ("credit": a text or a list of texts), UTF-8. Empty: the
  // importer gives OpenStreetMap sources kOsmCredit.
  std::vector<std::string> credits;
  std::vector<StyleAttribute> attributes;
  std::vector<StyleSymbol> symbols;
  std::vector<StyleClass> classes;  // in drawing order
  std::optional<Selector> builtup;  // areas around place points
  // Buildings that a place point reaching no built-up area takes as its built-up area.
  std::optional<Selector> builtupBuildings;
  // Named outlines (quarters) that are the shape of the place point of their name inside.
  std::optional<Selector> placeOutlines;
  // Named areas (municipalities) that stand in for a place of their name the sources lack.
  std::optional<Selector> placesFromAreas;
  // The country, every class is cut to it: candidates in order of preference. The
  // first whose areas are found is taken; a candidate of lines is closed along the
  // data's box. None found: the data's extent.
  std::vector<Selector> clip;
  // OGR OSM driver set-up: tags that become fields per layer, and the tags whose
  // closed ways are areas. Empty: GDAL's own configuration.
  std::vector<std::pair<std::string, std::vector<std::string>>> osmLayers;
  std::vector<std::string> osmClosedWaysArePolygons;
  // How the map is lettered and its lines widen with the zoom ("draw" of the classes,
  // "halo" and "gap"): written as the set's class/qx.drw. None: the style asks for no
  // rules, and the set is drawn by its classifier alone.
  std::optional<TDrawRules> drawRules;
  // None: every name is spelt by the German rule (ä as ae), as in sets made before.
  std::optional<NameLanguageFields> nameLanguage;

  int FindAttribute(const std::string& code) const;
};

// A style is a few hundred classes at most; anything far larger is no style.
inline constexpr std::uint64_t kMaxStyleBytes = 4u << 20;

// Throws StyleError; the file must be a regular one of at most kMaxStyleBytes.
Style LoadStyle(const std::string& path);
Style ParseStyle(const std::string& json, const std::string& fileForMessages);

// Scale number of a denominator: its rounded square root, at most 65535.
std::uint16_t ScaleNumberOf(double denominator);

}  // namespace qx::import
