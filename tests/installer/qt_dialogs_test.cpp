/*
 * Tests the Qt alert built by qlinstall::makeAlert and the modal answer from QtDialogs::alert on
 * Qt's offscreen platform, so no display is needed. A single lazily built QApplication serves
 * every test. The parameterized cases check that the title becomes the box's text and the message
 * its informative text, that every label with text shows it as plain text (so the markup in the
 * "aborted" case appears literally), which buttons exist and which is the default; each dialog is
 * also rendered to a PNG. The last test answers the modal dialog from a zero-delay timer that
 * clicks a button by its text.
 */
#include "qlinstall/qt_dialogs.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One offscreen application for the whole test program.
QApplication& application() {
    // QApplication keeps references to argc and argv for its whole life, so both must outlive it;
    // static storage does that.
    static int argc = 1;
    static char name[] = "qlinstall_tests";
    static char* argv[] = {name, nullptr};
    // A static local is initialized only once, so the platform variable is set before the single
    // QApplication is constructed, and later calls just return it.
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// Sorted so the comparison does not depend on the order in which the box lays out its buttons.
QStringList buttonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* b : box.buttons()) texts << b->text();
    texts.sort();
    return texts;
}

struct DialogCase {
    const char* file;
    const char* title;
    const char* text;
    bool installButton;
};

// The "aborted" text holds bold and italic tags and an ampersand, to prove that they are shown as
// characters, not interpreted.
const DialogCase kDialogs[] = {
    {"confirm", "Quorlam 3D 0.1 installieren",
     "Installiert das OpenFX-Plugin Quorlam 3D.\n\nVorhandene Dateien werden gesichert. Deine "
     "Einstellungen und eigenen Daten bleiben erhalten. Der Installer benötigt keine "
     "Administratorrechte.",
     true},
    {"host", "Resolve bitte beenden",
     "Beende DaVinci Resolve regulär und öffne den Installer danach erneut. Es wurden keine "
     "Dateien installiert.",
     false},
    {"done", "Quorlam 3D ist installiert",
     "Resolve neu starten. Unter Effects → Generators → Quorlam den Eintrag Quorlam 3D auf die "
     "Timeline ziehen. In Fusion ist Quorlam 3D ebenfalls verfügbar.\n\nSicherung: "
     "/home/u/.local/share/Quorlam 3D/Installer-Backups/20260101-120000-000-ABCDEF",
     false},
    {"aborted", "Installation abgebrochen", "<b>Ungültiger Paketpfad.</b> & <i>Markup</i>",
     false},
};

class Dialog : public testing::TestWithParam<DialogCase> {};

// Texts and buttons as given, never read as markup; a PNG of each for a person to look at.
TEST_P(Dialog, ShowsItsTextsAndButtons) {
    // The application must exist before any widget is made.
    application();
    const DialogCase& c = GetParam();
    std::unique_ptr<QMessageBox> box = qlinstall::makeAlert(c.title, c.text, c.installButton);
    EXPECT_EQ(box->text(), QString::fromUtf8(c.title));
    EXPECT_EQ(box->informativeText(), QString::fromUtf8(c.text));
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // The box's own textFormat covers only its main label, so every child label with text is
    // checked as well, the informative one included.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
    const QStringList expected =
        c.installButton ? QStringList{"Abbrechen", "Installieren"} : QStringList{"OK"};
    EXPECT_EQ(buttonTexts(*box), expected);
    // With the install button, the default is "Installieren", not "Abbrechen", so pressing Enter
    // confirms.
    EXPECT_EQ(box->defaultButton()->text(), c.installButton ? "Installieren" : "OK");

    // Showing the box and processing events lays it out; without that, grab could capture an
    // unsized widget. A width over 200 pixels shows that real content was drawn.
    box->show();
    application().processEvents();
    const QPixmap picture = box->grab();
    EXPECT_GT(picture.width(), 200);
    // mkpath creates the output folder, with its parents, when it is missing; otherwise save would
    // fail.
    QDir().mkpath(QL_DIALOG_PNG_DIR);
    EXPECT_TRUE(picture.save(QString(QL_DIALOG_PNG_DIR) + "/" + c.file + ".png"));
}

// Each instance is named after its file field, for example Dialog.ShowsItsTextsAndButtons/confirm.
INSTANTIATE_TEST_SUITE_P(QtDialogs, Dialog, testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.file); });

// The modal alert answers true exactly for its first button.
TEST(QtDialogs, AlertAnswersWithTheButtonPressed) {
    application();
    const struct {
        const char* press;
        bool installButton;
        bool answer;
    } cases[] = {{"Installieren", true, true}, {"Abbrechen", true, false}, {"OK", false, true}};
    for (const auto& c : cases) {
        // A zero-delay timer fires only once the event loop runs, that is inside alert's modal
        // loop, when the box is the active modal widget; c stays valid because alert blocks until
        // the click.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == c.press) b->click();
            }
        });
        // A fresh QtDialogs for each case, so no state carries over between presses.
        qlinstall::QtDialogs dialogs;
        EXPECT_EQ(dialogs.alert("Titel", "Text", c.installButton), c.answer) << c.press;
    }
}

}  // namespace
