// The about box (TfrmAbout1): a borderless window with the product's title,
// version, company and the homepage and product links. A click on it closes
// it. Its skin rules are those of "#frmAbout1" (the skin element "AboutForm").
// UI thread only.
#pragma once

#include <QDialog>

#include "ui/Retranslate.h"

class QLabel;

class TfrmAbout1 : public QDialog, public TLanguageAware {
    Q_OBJECT
public:
    static constexpr int kWidth = 616;
    static constexpr int kHeight = 387;

    // `homePage`, `productPage`: the customization's pages of the two links.
    TfrmAbout1(QWidget* owner, const QString& productTitle, const QString& homePage, const QString& productPage);

    QLabel* VersionLabel() const { return lblVersion; }
    QLabel* HomepageLink() const { return lblHomepage; }
    QLabel* ProductLink() const { return lblProduct; }
    QLabel* CompanyLabel() const { return lblCompany; }
    QLabel* NoticeLabel() const { return lblNotice; }
    QLabel* CompanyPicture() const { return imgCompany; }

    void Retranslate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_homePage, m_productPage;
    // The layout's captions of the labels whose texts are built on them.
    QString m_versionCaption, m_homepageCaption, m_productCaption;
    QLabel* imgProduct;
    QLabel* lblProductTitle;
    QLabel* lblVersion;
    QLabel* lblHomepage;
    QLabel* lblProduct;
    QLabel* imgCompany;
    QLabel* lblCompany;
    QLabel* lblNotice;
};
