// The small window that follows a batch of added files: the file being
// added, "counter/total" and a bar. It is a window of its own (not a child
// of the main window), so it stays usable while the main window is
// disabled for the batch.
//
// UI thread only.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include "ui/Retranslate.h"

class QLabel;
class QLineEdit;
class QProgressBar;

// What each step of a batch reports: the file and its place in the batch.
struct TFileIndexInfo {
    QString FilePath;
    int Index = 0;
};

class TfrmAddFileProgress : public QWidget, public TLanguageAware {
    Q_OBJECT
public:
    // Centred on `owner`, which stays its transient parent.
    explicit TfrmAddFileProgress(QWidget* owner);

    // One file added: its name fitted to 200 px, "counter/total", the bar
    // at counter / total (at most 100 %).
    void Step(const TFileIndexInfo& info, int total);
    // The batch is over: the count field goes, and 100 ms later the window
    // closes and frees itself.
    Q_INVOKABLE void End();

    QString FileText() const;
    QString CountText() const;
    int Percent() const;

    void Retranslate() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QLabel* m_title;
    QLineEdit* m_fileName;
    QLineEdit* m_count;
    QProgressBar* m_bar;
    QPoint m_dragOffset;
    bool m_ending = false;
};
