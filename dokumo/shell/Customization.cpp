/*
 * Holds one language's customization values and looks them up through the utilities library. Load
 * hands the file to the library, and ReadValues fills the public fields by calling Read once per
 * key. SelectLanguage switches m_language and refills the fields. Read asks for a key in
 * m_language, so every field holds the value for whichever language was current at the last
 * refill.
 */
#include "shell/Customization.h"

#include "platform/VHUtilities.h"

namespace {

// These are the sizes, in char16_t units, of the two zero-filled buffers that Read hands to the
// library together with their lengths.
constexpr int kTextBufferSize = 1024;
constexpr int kTypeBufferSize = 128;

const char16_t* Utf16(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

}  // namespace

const QStringList& TCustomization::LanguageCodes() {
    static const QStringList codes = {
        QStringLiteral("ENG"), QStringLiteral("CHS"), QStringLiteral("CHT"), QStringLiteral("ZHH"),
        QStringLiteral("FRA"), QStringLiteral("ESP"), QStringLiteral("ESM"), QStringLiteral("DEU"),
        QStringLiteral("JPN"), QStringLiteral("PTG"), QStringLiteral("RUS"), QStringLiteral("ITA"),
        QStringLiteral("PLK"), QStringLiteral("ARG"), QStringLiteral("HEB"), QStringLiteral("KOR"),
    };
    return codes;
}

bool TCustomization::Load(const QString& path) {
    m_loaded = LoadCustomizeXMLFileW(Utf16(path)) != 0;
    // This runs even when loading failed; Read then returns empty, so every field is cleared.
    ReadValues();
    return m_loaded;
}

void TCustomization::SelectLanguage(const QString& code) {
    const QString upper = code.toUpper();
    if (!LanguageCodes().contains(upper) || upper == m_language) return;
    m_language = upper;
    ReadValues();
}

QString TCustomization::Read(const QString& key) const {
    if (!m_loaded) return QString();
    char16_t text[kTextBufferSize] = {};
    char16_t type[kTypeBufferSize] = {};
    if (!ReadCustomizeInfoW(Utf16(key), Utf16(m_language), text, kTextBufferSize, type, kTypeBufferSize))
        return QString();
    return QString::fromUtf16(text);
}

void TCustomization::ReadValues() {
    m_enableUpdate = Read(QStringLiteral("EnableUpdate"));
    HomePage = Read(QStringLiteral("HomePage"));
    ProductPage = Read(QStringLiteral("ProductPage"));
    SupportPage = Read(QStringLiteral("SupportPage"));
    ContactPage = Read(QStringLiteral("ContactPage"));
    HelpOnlinePage = Read(QStringLiteral("HelpOnlinePage"));
    VHSuite = Read(QStringLiteral("VHSuite"));
    WriteAReview = Read(QStringLiteral("WriteAReview"));
    SocialConnection = Read(QStringLiteral("SocialConnection"));
    C3 = Read(QStringLiteral("C3"));
}
