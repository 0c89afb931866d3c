// A share folder written by another program, holding a manifest and files of any names and
// content, picked up by the real pick-up and import: nothing outside the inbox is read or
// removed, and whatever is adopted is a file of the workspace's own source folder.
#include "FuzzSupport.h"
#include "ShareInboxPickup.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const QString root = FuzzSupport::scratch();
    FuzzSupport::reset(root);
    // Beside the inbox, with names a manifest might reach for.
    const QString outside = root + QStringLiteral("/outside");
    QDir().mkpath(outside);
    write(outside + QStringLiteral("/secret.wav"), "not to be read");
    const auto before = FuzzSupport::tree(outside);

    const QString inbox = root + QStringLiteral("/Inbox");
    const QString share = inbox + QStringLiteral("/share");
    QDir().mkpath(share);
    write(share + QStringLiteral("/manifest.json"),
          QByteArray::fromStdString(input.ConsumeRandomLengthString(4096)));
    for (int files = input.ConsumeIntegralInRange(0, 3); files > 0; --files) {
        const std::string name = input.ConsumeRandomLengthString(300);
        const std::string content = input.ConsumeRandomLengthString(65'536);
        write(share + QLatin1Char('/') + QString::fromStdString(name),
              QByteArray::fromStdString(content));
    }
    // A link out of the folder, as a hostile sharer might leave.
    QFile::link(outside + QStringLiteral("/secret.wav"), share + QStringLiteral("/link.wav"));

    const Workspace workspace(root + QStringLiteral("/workspace"));
    workspace.prepare();
    QList<MediaSource> adopted;
    ShareInboxPickup::Edit edit;
    edit.holds = [&adopted](const QString& token) {
        return std::any_of(adopted.cbegin(), adopted.cend(),
                           [&](const MediaSource& source) { return source.importToken == token; });
    };
    edit.adopt = [&adopted](const MediaSource& source) {
        adopted.append(source);
        return true;
    };
    edit.report = [](const QString&) {};
    ShareInboxPickup pickup(importServiceFor);
    FuzzSupport::finish(pickup.receive(inbox, workspace, edit));

    FuzzSupport::require(FuzzSupport::tree(outside) == before, "nothing outside the inbox changes");
    for (const MediaSource& source : adopted) {
        FuzzSupport::require(Workspace::isBareName(source.relativePath) &&
                                 QFile::exists(workspace.sourceURL(source)),
                             "an adopted source is a file of the source folder");
        QFile copy(workspace.sourceURL(source));
        FuzzSupport::require(copy.open(QIODevice::ReadOnly) && copy.readAll() != "not to be read",
                             "nothing outside the inbox is read");
    }
    return 0;
}
