#include "qlinstall/qt_dialogs.hpp"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace qlinstall {

std::unique_ptr<QMessageBox> makeAlert(const std::string& title, const std::string& text,
                                       bool installButton) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QString::fromUtf8(title));
    // Product texts and error descriptions are shown as they are, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromUtf8(title));
    box->setInformativeText(QString::fromUtf8(text));
    // The title stands out above the text, as the alert's message text does on other systems.
    if (QLabel* message = box->findChild<QLabel*>("qt_msgbox_label")) {
        QFont bold = message->font();
        bold.setBold(true);
        message->setFont(bold);
    }
    if (QLabel* informative = box->findChild<QLabel*>("qt_msgbox_informativelabel")) {
        informative->setTextFormat(Qt::PlainText);
    }
    if (installButton) {
        QPushButton* install = box->addButton("Installieren", QMessageBox::AcceptRole);
        box->addButton("Abbrechen", QMessageBox::RejectRole);
        box->setDefaultButton(install);
    } else {
        box->setDefaultButton(box->addButton("OK", QMessageBox::AcceptRole));
    }
    return box;
}

bool QtDialogs::alert(const std::string& title, const std::string& text, bool installButton) {
    std::unique_ptr<QMessageBox> box = makeAlert(title, text, installButton);
    // The first button ("Installieren" or "OK") is the default one.
    QAbstractButton* first = box->defaultButton();
    box->raise();
    box->activateWindow();
    box->exec();
    return box->clickedButton() != nullptr && box->clickedButton() == first;
}

}  // namespace qlinstall
