// The two layers over the workflow: TfrmMainEx (format strip, language
// combo, deferred driver creation, row colours) and TfrmMainExEX (the final
// frame: title band with the title label and the menu, help, minimise and
// close buttons). Only TfrmMainExEX is created.
#pragma once

#include <QComboBox>

#include "ui/MainWindow.h"

class TFormatDataFile;

// The output format combo: rows from the format list (most used first),
// each with its glyph and its name. A disabled row cannot stay selected.
class TFormatCombobox : public QComboBox {
    Q_OBJECT
public:
    explicit TFormatCombobox(QWidget* parent = nullptr);
    // Fills the rows from `formats` (arranged) and selects the first.
    void Load(TFormatDataFile& formats);
    // Names again in the current language.
    void Retranslate();
    // The glyph name of a row ("ImgWordGlyph" ...).
    QString Glyph(int row) const;
    void SetRowEnabled(int row, bool enabled);
    bool RowEnabled(int row) const;

protected:
    void hidePopup() override;
};

// The output format a format glyph stands for; false for an unknown glyph.
bool FormatOfGlyph(const QString& glyph, TFileFormat& format);

class TfrmMainEx : public TfrmMain {
    Q_OBJECT
public:
    using TfrmMain::TfrmMain;
    void Initialize() override;
    void CreateDriver() override;
    void RefreshControls() override;
    QColor RowColor(int index) const override;

    // Strip mode 1 or 2: which six of the seven format buttons show.
    int StripMode() const { return m_stripMode; }
    void SetStripMode(int mode);

protected:
    QFrame* pnlFormatStrip = nullptr;
    QToolButton* btnMoveLeft = nullptr;
    QToolButton* btnMoveRight = nullptr;
    QList<QToolButton*> m_formatButtons;  // by tag 0..6
    QComboBox* ComboBoxLanguages = nullptr;
    QTimer* fstmrConvert = nullptr;
    int m_stripMode = 1;

private:
    void CreateStrip();
    void PlaceStrip();
};

class TfrmMainExEX : public TfrmMainEx {
    Q_OBJECT
public:
    using TfrmMainEx::TfrmMainEx;
    void Initialize() override;

protected:
    void BuildLayout() override;
    void ApplyLanguageTexts() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The smallest size is the designed one, or what the texts of the
    // current language need when that is more.
    void FitMinimumSize();

    QTimer* m_placeHeader = nullptr;
};

// The language codes of the language combo's rows, in order.
const QStringList& LanguageComboCodes();
