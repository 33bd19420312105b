// The user's choices for HTML, Excel, EPUB and image output, with their
// defaults. Colours are platform colour values (may name a system colour).
#pragma once

#include "jobs/Setting.h"

// Platform colour values used as defaults.
inline constexpr int kColorWhite = 0xFFFFFF;
// Default EPUB text colour; like kColorWhite, it is saved as a plain decimal int.
inline constexpr int kColorGray = 0x808080;

// Expands to a public getter and a setter that returns early on an equal value, so Changed, and
// the notification up the parent chain, runs only on a real change. Each use needs a Q_PROPERTY
// with the same getter and setter names, since saving and loading find values only through the
// meta-object. The expansion ends in a public section.
#define DOKUMO_SETTING(type, name, setter, member) \
public:                                            \
    type name() const { return member; }           \
    void setter(type value) {                      \
        if (value == member) return;               \
        member = value;                            \
        Changed();                                 \
    }

// HTML output options. Saved element names are the property names, and LoadFromNode skips tags it
// cannot match, so renaming a property silently drops its stored value on the next load.
class TPDFToHtmlSetting : public TSetting {
    Q_OBJECT
    Q_PROPERTY(uint ImageRatio READ ImageRatio WRITE SetImageRatio)
    Q_PROPERTY(bool HyperLink READ HyperLink WRITE SetHyperLink)
    Q_PROPERTY(bool GenImage READ GenImage WRITE SetGenImage)
    Q_PROPERTY(int BackGround READ BackGround WRITE SetBackGround)
    DOKUMO_SETTING(uint, ImageRatio, SetImageRatio, m_imageRatio)
    DOKUMO_SETTING(bool, HyperLink, SetHyperLink, m_hyperLink)
    DOKUMO_SETTING(bool, GenImage, SetGenImage, m_genImage)
    DOKUMO_SETTING(int, BackGround, SetBackGround, m_backGround)
public:
    // A Q_INVOKABLE constructor taking the owner lets TBaseObjList::CreateItem build this class
    // through QMetaObject::newInstance.
    Q_INVOKABLE explicit TPDFToHtmlSetting(QObject* owner = nullptr) : TSetting(owner) {}

private:
    // Loaded from decimal or $/0x hex text; text that cannot be parsed loads as 0.
    uint m_imageRatio = 100;  // percent
    bool m_hyperLink = true;
    bool m_genImage = false;
    // Saved as decimal text, so kColorWhite appears in the file as 16777215.
    int m_backGround = kColorWhite;
};

// Excel output options. The bools are saved as "True" or "False" and read back case-insensitively;
// any other text makes the load throw.
class TPDFToExcelSetting : public TSetting {
    Q_OBJECT
    Q_PROPERTY(bool Mode READ Mode WRITE SetMode)
    Q_PROPERTY(bool EachPageToSingle READ EachPageToSingle WRITE SetEachPageToSingle)
    Q_PROPERTY(bool OnlyRetainContent READ OnlyRetainContent WRITE SetOnlyRetainContent)
    DOKUMO_SETTING(bool, Mode, SetMode, m_mode)
    DOKUMO_SETTING(bool, EachPageToSingle, SetEachPageToSingle, m_eachPageToSingle)
    DOKUMO_SETTING(bool, OnlyRetainContent, SetOnlyRetainContent, m_onlyRetainContent)
public:
    Q_INVOKABLE explicit TPDFToExcelSetting(QObject* owner = nullptr) : TSetting(owner) {}

private:
    bool m_mode = true;
    bool m_eachPageToSingle = true;
    bool m_onlyRetainContent = false;
};

// EPUB output options. ImagePath is saved as element text, with characters XML cannot carry
// replaced by U+FFFD, and it is loaded untrimmed.
class TPDFtoEPUBSetting : public TSetting {
    Q_OBJECT
    Q_PROPERTY(bool BothTextAndImage READ BothTextAndImage WRITE SetBothTextAndImage)
    Q_PROPERTY(bool GenLink READ GenLink WRITE SetGenLink)
    Q_PROPERTY(bool GenImage READ GenImage WRITE SetGenImage)
    Q_PROPERTY(bool BookCover READ BookCover WRITE SetBookCover)
    Q_PROPERTY(QString ImagePath READ ImagePath WRITE SetImagePath)
    Q_PROPERTY(bool TextColorIsCustom READ TextColorIsCustom WRITE SetTextColorIsCustom)
    Q_PROPERTY(int TextColor READ TextColor WRITE SetTextColor)
    Q_PROPERTY(int BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(bool BackColorIsCustom READ BackColorIsCustom WRITE SetBackColorIsCustom)
    DOKUMO_SETTING(bool, BothTextAndImage, SetBothTextAndImage, m_bothTextAndImage)
    DOKUMO_SETTING(bool, GenLink, SetGenLink, m_genLink)
    DOKUMO_SETTING(bool, GenImage, SetGenImage, m_genImage)
    DOKUMO_SETTING(bool, BookCover, SetBookCover, m_bookCover)
    DOKUMO_SETTING(QString, ImagePath, SetImagePath, m_imagePath)
    DOKUMO_SETTING(bool, TextColorIsCustom, SetTextColorIsCustom, m_textColorIsCustom)
    DOKUMO_SETTING(int, TextColor, SetTextColor, m_textColor)
    DOKUMO_SETTING(int, BackColor, SetBackColor, m_backColor)
    DOKUMO_SETTING(bool, BackColorIsCustom, SetBackColorIsCustom, m_backColorIsCustom)
public:
    Q_INVOKABLE explicit TPDFtoEPUBSetting(QObject* owner = nullptr) : TSetting(owner) {}

private:
    bool m_bothTextAndImage = false;
    bool m_genLink = false;
    bool m_genImage = false;
    bool m_bookCover = false;
    QString m_imagePath;
    // The IsCustom flags are stored apart from the colours, so each colour keeps its value
    // whichever way its flag is set.
    bool m_textColorIsCustom = false;
    int m_textColor = kColorGray;
    int m_backColor = kColorWhite;
    bool m_backColorIsCustom = false;
};

// Image output options. ImageType is a plain int, so the file holds its number rather than an enum
// identifier.
class TPDFToImageSetting : public TSetting {
    Q_OBJECT
    Q_PROPERTY(bool EachPageAsAnImage READ EachPageAsAnImage WRITE SetEachPageAsAnImage)
    Q_PROPERTY(int ImageType READ ImageType WRITE SetImageType)
    DOKUMO_SETTING(bool, EachPageAsAnImage, SetEachPageAsAnImage, m_eachPageAsAnImage)
    DOKUMO_SETTING(int, ImageType, SetImageType, m_imageType)
public:
    Q_INVOKABLE explicit TPDFToImageSetting(QObject* owner = nullptr) : TSetting(owner) {}

private:
    bool m_eachPageAsAnImage = true;
    int m_imageType = 0;
};

#undef DOKUMO_SETTING
