// One driver per offered output format: its engine settings per file and
// the clean-up of a partial target.
#pragma once

#include "convert/Convert.h"

class TDokumoProj;

// Engine setting codes of the per-format converters.
enum : int32_t {
    kParamHtmlImageRatio = 1001,
    kParamHyperLink = 1002,
    kParamGenImage = 1003,
    kParamBackground = 1004,
    kParamTextColorFlag = 1006,
    kParamTextColor = 1007,
    kParamEpubTextAndImage = 2009,
    kParamExcelMode = 3001,
    kParamExcelSheets = 3002,
    kParamExcelOnlyContent = 3003,
    kParamBookCover = 5010,
};

// A platform colour value as plain RGB: system colours (high byte 0xFF)
// resolved to their usual values, others masked to 24 bits.
int ColorToRGB(int color);

class TDokwordConvert : public TConvert {
public:
    using TConvert::TConvert;

protected:
    void ApplySettings(TFileInfo& file) override;
    void RemoveOutput(const QString& path) override;

private:
    std::u16string m_target;
};

class TPDFToExcelConvert : public TConvert {
public:
    using TConvert::TConvert;

protected:
    void ApplySettings(TFileInfo& file) override;
    void StartFailed() override;
    void RemoveOutput(const QString& path) override;

private:
    std::u16string m_target;
};

class TPDFToPPTConvert : public TConvert {
public:
    using TConvert::TConvert;

protected:
    void ApplySettings(TFileInfo& file) override;
    void RemoveOutput(const QString& path) override;
};

class TPDFToHtmlConvert : public TConvert {
public:
    using TConvert::TConvert;

protected:
    void ApplySettings(TFileInfo& file) override;
    void RemoveOutput(const QString& path) override;
};

class TPDFToTxtConvert : public TConvert {
public:
    using TConvert::TConvert;

protected:
    void RemoveOutput(const QString& path) override;
};

class TPDFToImageConvert : public TConvert {
public:
    using TConvert::TConvert;

protected:
    void ApplySettings(TFileInfo& file) override;
    void RemoveOutput(const QString& path) override;

private:
    std::u16string m_name;
};

class TPdfToEPUBConvert : public TConvert {
public:
    using TConvert::TConvert;

protected:
    void ApplySettings(TFileInfo& file) override;
    void RemoveOutput(const QString& path) override;

private:
    std::u16string m_imagePath;
};

// The driver for the job's output format (null for a format without one),
// held by its owner handle. The caller sets its window.
TConvertOwner CreateConverter(TDokumoProj* job);
