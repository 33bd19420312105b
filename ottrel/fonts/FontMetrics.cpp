#include "fonts/FontMetrics.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "frame/xml/TinyXml.h"

namespace nsDOCX {
namespace {

// Glyph advances are rounded down to whole thousandths of the em before scaling by the point size;
// the value also stands in for units per em when a face reports none.
constexpr float kEm = 1000.0f;  // widths are computed in thousandths of the em

// Windows faces that stand for a script, with the language fontconfig needs
// to find a Linux family covering that script.
struct ScriptStandIn {
    const char16_t* face;
    const char* lang;
};
// Looked up by exact UTF-16 match, so only these names ever get a language search in
// MeasuringFamily and ChooseFallbackFont.
constexpr ScriptStandIn kScriptStandIns[] = {
    {u"宋体", "zh-cn"},        {u"Cordia New", "th"},   {u"CordiaUPC", "th"},
    {u"Tahoma", "th"},        {u"Browallia New", "th"},
};

const char* StandInLanguage(std::u16string_view face) {
    for (const auto& s : kScriptStandIns)
        if (face == s.face) return s.lang;
    return nullptr;
}

// One font file opened by FreeType.
struct OpenFace {
    FT_Face face = nullptr;
    // Copied because the fontconfig match pattern that holds the original is destroyed right after
    // the file is opened.
    FcCharSet* charset = nullptr;  // owned copy
    ~OpenFace() {
        if (face) FT_Done_Face(face);
        if (charset) FcCharSetDestroy(charset);
    }
};

struct FaceKey {
    std::string family;  // UTF-8 family asked for
    bool bold, italic;
    // The defaulted ordering lets FaceKey key the std::map of opened faces.
    auto operator<=>(const FaceKey&) const = default;
};

class FontCache {
public:
    ~FontCache() { Clear(); }

    // m_faces only holds pointers into m_fileFaces, so it is emptied first; destroying m_fileFaces
    // runs FT_Done_Face on each face, which must happen before the FreeType library is freed
    // below.
    void Clear() {
        m_faces.clear();
        m_fileFaces.clear();
        m_installed.clear();
        m_families.reset();
        m_langFamilies.clear();
        m_defaultUi.reset();
        if (m_library) {
            FT_Done_FreeType(m_library);
            m_library = nullptr;
        }
    }

    // Every family name fontconfig lists (all localised names of each font).
    const std::set<std::string>& Families() {
        // Built once and kept until Clear; fontconfig lists a font's family names under ids 0, 1
        // and so on, so every localised name lands in the set.
        if (m_families) return *m_families;
        m_families.emplace();
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* family = nullptr;
                for (int id = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, id, &family) == FcResultMatch; ++id)
                    m_families->insert(reinterpret_cast<const char*>(family));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return *m_families;
    }

    // The installed family that answers for `name`: the name itself, else
    // the first metric-compatible family: the metric aliases of the
    // configuration add their families with the name's strong binding,
    // generic fallbacks come weak.
    std::optional<std::string> InstalledFamily(const std::string& name) {
        // An empty name is answered at once and never cached.
        if (name.empty()) return std::nullopt;
        auto it = m_installed.find(name);
        if (it != m_installed.end()) return it->second;
        // Hits and misses alike are stored below, so an unknown name costs one fontconfig
        // substitution per cache lifetime.
        std::optional<std::string> answer;
        if (Families().count(name)) {
            answer = name;
        } else {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcValue value;
            FcValueBinding binding;
            for (int id = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, id, &value, &binding) == FcResultMatch;
                 ++id) {
                // Only strong bindings count: a configured metric alias of the name is accepted,
                // while weakly appended generic fallbacks are skipped, so an unknown name yields
                // nullopt instead of some default family. The name itself is skipped next because
                // it was already found absent from Families.
                if (value.type != FcTypeString || binding == FcValueBindingWeak) continue;
                std::string family = reinterpret_cast<const char*>(value.u.s);
                if (family != name && Families().count(family)) {
                    answer = family;
                    break;
                }
            }
            FcPatternDestroy(pattern);
        }
        m_installed.emplace(name, answer);
        return answer;
    }

    // The family fontconfig finds for a language, when one covers it.
    std::optional<std::string> LanguageFamily(const char* lang) {
        auto it = m_langFamilies.find(lang);
        if (it != m_langFamilies.end()) return it->second;
        std::optional<std::string> answer;
        FcPattern* pattern = FcPatternCreate();
        FcLangSet* langs = FcLangSetCreate();
        FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
        FcPatternAddLangSet(pattern, FC_LANG, langs);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        // FcFontMatch returns a best font even when it lacks the language, so the match's language
        // set is checked; a different territory still counts as coverage, only a different
        // language is rejected.
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcLangSet* has = nullptr;
            FcChar8* family = nullptr;
            if (FcPatternGetLangSet(match, FC_LANG, 0, &has) == FcResultMatch &&
                FcLangSetHasLang(has, reinterpret_cast<const FcChar8*>(lang)) != FcLangDifferentLang &&
                FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
                answer = reinterpret_cast<const char*>(family);
            FcPatternDestroy(match);
        }
        FcLangSetDestroy(langs);
        FcPatternDestroy(pattern);
        // Cached by language tag, misses included.
        m_langFamilies.emplace(lang, answer);
        return answer;
    }

    std::u16string DefaultUi() {
        if (m_defaultUi) return *m_defaultUi;
        // Kept when fontconfig matches nothing or the match has no family.
        std::u16string answer = u"Times New Roman";
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
                answer = Utf8ToUtf16(reinterpret_cast<const char*>(family));
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        m_defaultUi = answer;
        return answer;
    }

    // The opened face of a family in a style; null when none opens.
    OpenFace* Face(const std::string& family, bool bold, bool italic) {
        // A null answer is cached too, so a family that fails to open is not retried until Clear.
        FaceKey key{family, bold, italic};
        auto it = m_faces.find(key);
        if (it != m_faces.end()) return it->second;
        OpenFace* answer = nullptr;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* file = nullptr;
            int index = 0;
            // FC_INDEX selects the face inside a collection file; it stays 0 when absent.
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
                answer = OpenFile(reinterpret_cast<const char*>(file), index, match);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        m_faces.emplace(key, answer);
        return answer;
    }

private:
    OpenFace* OpenFile(const std::string& file, int index, FcPattern* match) {
        // Faces are shared per file and index: families or styles that fontconfig resolves to the
        // same file reuse one FT_Face.
        auto key = std::make_pair(file, index);
        auto it = m_fileFaces.find(key);
        if (it != m_fileFaces.end()) return it->second.get();
        // The FreeType library is created on the first open and again after each Clear.
        if (!m_library && FT_Init_FreeType(&m_library) != 0) return nullptr;
        auto face = std::make_unique<OpenFace>();
        if (FT_New_Face(m_library, file.c_str(), index, &face->face) != 0) {
            // Nulling the handle keeps the OpenFace destructor from calling FT_Done_Face on a
            // failed open; failures are not stored here, only as a null answer in m_faces.
            face->face = nullptr;
            return nullptr;
        }
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch)
            face->charset = FcCharSetCopy(charset);
        OpenFace* raw = face.get();
        m_fileFaces.emplace(key, std::move(face));
        return raw;
    }

    FT_Library m_library = nullptr;
    std::map<FaceKey, OpenFace*> m_faces;
    std::map<std::pair<std::string, int>, std::unique_ptr<OpenFace>> m_fileFaces;
    std::map<std::string, std::optional<std::string>> m_installed;
    std::optional<std::set<std::string>> m_families;
    std::map<std::string, std::optional<std::string>> m_langFamilies;
    std::optional<std::u16string> m_defaultUi;
};

FontCache& Cache() {
    // Constructed on first call; its destructor runs Clear at program exit.
    static FontCache cache;
    return cache;
}

// Code points of a UTF-16 text; a lone surrogate stays a code unit.
std::vector<char32_t> CodePoints(std::u16string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate joins only a following low one: 0xD83D 0xDE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600 and i skips the low unit. A high surrogate at the end or before
        // any other unit is pushed unchanged.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

// The family that measures `face` for `text`: the installed one, else the
// script stand-in when the text is not Latin-only.
std::optional<std::string> MeasuringFamily(std::u16string_view face, std::u16string_view text) {
    if (auto family = Cache().InstalledFamily(Utf16ToUtf8(face))) return family;
    if (const char* lang = StandInLanguage(face); lang && !IsLatinOnly(text)) return Cache().LanguageFamily(lang);
    return std::nullopt;
}

// Letters and symbols drawn one glyph per character: Latin, Greek and
// Cyrillic, punctuation, symbols, arrows, shapes and dingbats.
bool IsUnshaped(char32_t c) { return c < 0x0590 || (c >= 0x1E00 && c < 0x2C00); }

// Returns -1 outside the four handled scripts, which ClassifyScript treats as mixed text.
int RangeClass(char16_t c) {
    if ((c >= 0x4E00 && c <= 0x9FA5) || (c >= 0x3190 && c <= 0x319F)) return kScriptChinese;
    if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F))
        return kScriptKorean;
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF)) return kScriptJapanese;
    if (c >= 0x0E00 && c <= 0x0E7F) return kScriptThai;
    return -1;
}

}  // namespace

std::u16string DefaultUiFontName() { return Cache().DefaultUi(); }

bool IsFontInstalled(std::u16string_view name) {
    // Empty names are rejected before the cache, so they never count as installed.
    return !name.empty() && Cache().InstalledFamily(Utf16ToUtf8(name)).has_value();
}

bool IsLatinOnly(std::u16string_view text) {
    for (char16_t c : text)
        if (!(c <= 0x0100 || (c >= 0xEA60 && c <= 0xFAFF))) return false;
    return true;
}

// Characters below 0x100 or above 0xEA60 are skipped and a NUL stops the scan. Chinese and
// Japanese may mix, the class following the latest such character; Korean or Thai fixes the class
// at its first character. Ideograph then kana: Chinese, then Japanese, true. Hangul then
// ideograph: class stays Korean, own is Chinese, false. Empty text returns true with kScriptNone.
bool ClassifyScript(std::u16string_view text, int* scriptClass) {
    int cls = kScriptNone;
    bool single = true;
    // Reports the class reached so far, even on failure, when the caller passed a pointer.
    auto done = [&](bool r) {
        if (scriptClass) *scriptClass = cls;
        return r;
    };
    for (char16_t c : text) {
        if (c == 0) break;
        if (c < 0x0100 || c > 0xEA60) continue;
        const int own = RangeClass(c);
        switch (own) {
        case kScriptChinese:
            if (cls == kScriptJapanese || cls == kScriptNone) cls = kScriptChinese;
            break;
        case kScriptKorean:
            if (cls == kScriptNone) cls = kScriptKorean;
            break;
        case kScriptJapanese:
            if (cls == kScriptChinese || cls == kScriptNone) cls = kScriptJapanese;
            break;
        case kScriptThai:
            if (cls == kScriptNone) cls = kScriptThai;
            break;
        default:
            single = false;
        }
        if (!single || cls != own) return done(false);
    }
    return done(true);
}

std::u16string ChooseFallbackFont(int scriptClass) {
    auto available = [](const char16_t* face) {
        if (IsFontInstalled(face)) return true;
        const char* lang = StandInLanguage(face);
        return lang && Cache().LanguageFamily(lang).has_value();
    };
    switch (scriptClass) {
    case kScriptChinese:
    case kScriptJapanese:
    case kScriptKorean:
        if (available(u"宋体")) return u"宋体";
        break;
    case kScriptThai:
        // Tried in order; the first available face wins.
        for (const char16_t* face : {u"Cordia New", u"CordiaUPC", u"Tahoma", u"Browallia New"})
            if (available(face)) return face;
        break;
    default:
        break;
    }
    // Any script without an available face ends here: this face when installed, else the default
    // UI family.
    if (IsFontInstalled(u"Arial Unicode MS")) return u"Arial Unicode MS";
    return DefaultUiFontName();
}

bool FaceCoversText(std::u16string_view face, std::u16string_view text) {
    auto family = MeasuringFamily(face, text);
    if (!family) return false;
    OpenFace* open = Cache().Face(*family, false, false);
    if (!open) return false;
    // Without a charset from fontconfig nothing can be checked, so the face is taken to cover the
    // text; characters below 0x20 are never checked, and coverage is judged in the regular style.
    if (!open->charset) return true;
    for (char32_t c : CodePoints(text))
        if (c >= 0x20 && !FcCharSetHasChar(open->charset, c)) return false;
    return true;
}

float MeasureTextWidth(std::u16string_view face, float size, bool bold, bool italic, std::u16string_view text) {
    // Written as !(size > 0) so that a NaN size also returns 0.
    if (!(size > 0) || !std::isfinite(size)) return 0;
    // A face the machine lacks is measured in the one fontconfig puts in its
    // place, as the readers here draw it, when that one has every character
    // (the reader finds others elsewhere, in faces of other widths) and the
    // text needs no shaping (joined Arabic letters are not as wide as their
    // separate forms).
    auto family = MeasuringFamily(face, text);
    const bool standIn = !family && !face.empty();
    if (standIn) family = Utf16ToUtf8(face);
    if (!family) return 0;
    OpenFace* open = Cache().Face(*family, bold, italic);
    if (!open || !open->face) return 0;
    FT_Face ft = open->face;
    // Faces reporting zero units per em fall back to kEm, avoiding a division by zero.
    const double unitsPerEm = ft->units_per_EM > 0 ? ft->units_per_EM : kEm;
    const std::vector<char32_t> points = CodePoints(text);
    if (standIn)
        for (char32_t c : points)
            if (c >= 0x20 && (!IsUnshaped(c) || (open->charset && !FcCharSetHasChar(open->charset, c)))) return 0;

    double width = 0;
    for (char32_t c : points) {
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE gives the advance in font units; a character the face lacks maps to
        // glyph index 0 and adds that glyph's advance.
        if (FT_Get_Advance(ft, FT_Get_Char_Index(ft, c), FT_LOAD_NO_SCALE, &advance) != 0) advance = 0;
        // A 1139-unit advance in a 2048-unit em gives 556.15, truncated to 556; at size 12 that
        // adds 556 × 12 / 1000 = 6.672.
        width += std::trunc(advance * kEm / unitsPerEm) * size / kEm;
    }
    if (!(width > 0)) {
        // No advances (a font of marks or a broken table): sum the ink widths.
        width = 0;
        for (char32_t c : points) {
            // Glyphs that fail to load add nothing.
            if (FT_Load_Glyph(ft, FT_Get_Char_Index(ft, c), FT_LOAD_NO_SCALE) != 0) continue;
            const FT_Glyph_Metrics& m = ft->glyph->metrics;
            width += std::trunc((m.horiBearingX + m.width) * kEm / unitsPerEm) * size / kEm;
        }
    }
    return static_cast<float>(width);
}

// After this, the next lookup repeats the fontconfig queries and reopens faces with a new FreeType
// library.
void ClearFontMetricsCache() { Cache().Clear(); }

}  // namespace nsDOCX
