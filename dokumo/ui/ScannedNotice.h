// The scanned-PDF notice (TScanedPDFForm): tells once per file that a PDF
// holds pictures of pages; its box switches the notice off for good
// ([OTHER] ShowScanForm, written at once). UI thread only.
#pragma once

#include <QDialog>

#include "ui/Retranslate.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TProductConfig;

// A file name as the notice shows it: longer than 18 characters, its first
// 7, "…" and its last 8.
QString ShortScannedName(const QString& fileName);

class TScanedPDFForm : public QDialog, public TLanguageAware {
    Q_OBJECT
public:
    TScanedPDFForm(QWidget* owner, const QString& fileName, TProductConfig& config);

    QLabel* FileNameLabel() const { return lblFileName; }
    QLabel* NoteLabel() const { return lblNote; }
    QCheckBox* DontRemindBox() const { return cbDontRemind; }
    QPushButton* ContinueButton() const { return btnContinue; }

    void Retranslate() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceContinue();

    TProductConfig& m_config;
    QString m_fileName;
    QLabel* imgScan;
    QLabel* lblFileName;
    QLabel* lblNote;
    QCheckBox* cbDontRemind;
    QPushButton* btnContinue;
};
