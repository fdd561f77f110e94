/*
 * Reveals a package by asking the file manager over the session D-Bus to show the item, and opens
 * the folder through the desktop when that call gets no proper reply.
 */
#include "qlwindow/folder_revealer.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

namespace qlwindow {
namespace {

class DesktopRevealer final : public FolderRevealer {
  public:
    void reveal(const std::filesystem::path& folder, const std::filesystem::path& file) override {
        const std::filesystem::path item = file.empty() ? folder : folder / file;
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems");
        call << QStringList{QUrl::fromLocalFile(QString::fromStdString(item.string())).toString()}
             << QString();
        // Waits up to 3000 ms; an error reply or a timeout falls back to opening the folder, which
        // shows the folder but does not point at the file.
        const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        if (answer.type() == QDBusMessage::ReplyMessage) return;
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    }
};

}  // namespace

std::unique_ptr<FolderRevealer> desktopFolderRevealer() {
    return std::make_unique<DesktopRevealer>();
}

}  // namespace qlwindow
