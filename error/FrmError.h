// The error notice window: what happened, what to do, and on request the
// technical-support link and where the error log lies.
//
// UI thread only.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class TLanguageItem;

// A label that acts as a link: link look, hand cursor, Clicked on a left
// click.
class TLinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLinkLabel(QWidget* parent = nullptr);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

struct TErrorWindowContext {
    QString ProgramFolder;  // with a trailing "/"
    QString LogFolder;      // shown and opened by the log link, with "/"
    QString SupportPage;    // the agent's support page; may be empty
    // Opens a web address (the utilities library's URL opener).
    std::function<void(const QString&)> OpenUrl;
    // Opens a local folder with the desktop's file manager.
    std::function<void(const QString&)> OpenFolder;
};

class TfrmError : public QWidget {
    Q_OBJECT

public:
    inline static constexpr int kDesignedWidth = 457;
    inline static constexpr int kDesignedHeight = 178;

    // Builds the window and takes its texts from `language` (may be null:
    // the built-in texts stay).
    TfrmError(TErrorWindowContext context, const TLanguageItem* language, QWidget* parent = nullptr);

    bool DetailsShown() const;
    // Toggles the detail panel, as the Details button does.
    void ToggleDetails();
    // The folder the log link opens: the log folder, or the program folder
    // when the log folder does not exist.
    QString LogLinkTarget() const;

private:
    void CreateControls();
    void SetTexts(const TLanguageItem* language);
    void PlaceLinks();
    void OpenContact();
    void OpenLog();

    TErrorWindowContext m_context;
    QLabel* m_imgIcon = nullptr;
    QLabel* m_lblSorry = nullptr;
    QLabel* m_lblPlease = nullptr;
    QPushButton* m_btnDetail = nullptr;
    QPushButton* m_btnDetail1 = nullptr;
    QPushButton* m_btnClose = nullptr;
    QWidget* m_pnlDetail = nullptr;
    QLabel* m_lblErrorContact = nullptr;
    TLinkLabel* m_lblContactLink = nullptr;
    QLabel* m_lblErrorLog = nullptr;
    TLinkLabel* m_lblLogDir = nullptr;
};
