// The format table: every (extension, version name) pair the engine knows,
// and which pair a TFileFormat uses given the installed Office versions.
#pragma once

#include <QString>

#include <memory>

#include "jobs/JobTypes.h"

struct TFileAttr {
    int Index;
    const char* ExtName;
    const char* VersionName;
};

inline constexpr int kFileAttrCount = 22;
extern const TFileAttr kFileAttrs[kFileAttrCount];

enum class OfficeApp { Word, PowerPoint, Excel };
enum class OfficeVersion { V2002, V2003, V2007, V2010 };

// Whether an Office application of a version is installed. Answers may
// change while the program runs; they are asked on every lookup.
class IOfficeDetector {
public:
    virtual ~IOfficeDetector() = default;
    virtual bool IsInstalled(OfficeApp app, OfficeVersion version) const = 0;
};

// No Office exists on this platform: the newer formats are always chosen.
class TNoOfficeDetector final : public IOfficeDetector {
public:
    bool IsInstalled(OfficeApp, OfficeVersion) const override { return false; }
};

// The process-wide detector (default TNoOfficeDetector). Null restores the
// default.
void SetOfficeDetector(std::shared_ptr<const IOfficeDetector> detector);
const IOfficeDetector& OfficeDetector();

// The table entry `format` uses now, or -1 (ffTiff).
int FileAttrIndexOf(TFileFormat format);
// Its extension (".docx") and version name ("word2007"); empty for none.
QString ExtNameOf(TFileFormat format);
QString VersionNameOf(TFileFormat format);
