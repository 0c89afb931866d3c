// A journal record of any content beside a finished work file: recovery, pending names and cache
// clearing stay inside the workspace and leave the work file in one place at most, in the
// library when its item was restored.
#include "FuzzSupport.h"
#include "JournalFixture.h"
#include "OutputJournal.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>

namespace {

using JournalFixture::recordName;
using JournalFixture::workContent;
using JournalFixture::workName;

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    FuzzSupport::require(file.open(QIODevice::WriteOnly) && file.write(content) == content.size(),
                         "the fixture is written");
}

qsizetype copiesOfWork(const QString& folder) {
    qsizetype copies = 0;
    for (const QByteArray& content : FuzzSupport::tree(folder))
        copies += content == workContent;
    return copies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QString root = FuzzSupport::scratch();
    FuzzSupport::reset(root);
    // What lies beside the workspace: names a record might aim at.
    const QString outside = root + QStringLiteral("/outside");
    QDir().mkpath(outside + QStringLiteral("/Library"));
    write(outside + QLatin1Char('/') + workName, workContent);
    write(outside + QStringLiteral("/Library/keep.txt"), "keep");
    const auto before = FuzzSupport::tree(outside);

    const Workspace workspace(root + QStringLiteral("/workspace"));
    workspace.prepare();
    const bool inLibrary = data[0] & 1;
    write((inLibrary ? workspace.library() : workspace.temporary()) + QLatin1Char('/') + workName,
          workContent);
    write(workspace.temporary() + QStringLiteral("/other.tmp"), "other");
    QDir().mkpath(workspace.journal());
    write(workspace.journal() + QLatin1Char('/') + recordName,
          FuzzSupport::bytes(data + 1, size - 1));

    QList<LibraryItem> restored;
    try {
        restored = workspace.recoverPromotions();
        OutputJournal(workspace).pendingNames();
        workspace.clearCache();
    } catch (const std::runtime_error&) {
        // A file system refusal is reported to the caller; the promises below still hold.
    }

    FuzzSupport::require(FuzzSupport::tree(outside) == before, "nothing outside is touched");
    const qsizetype copies = copiesOfWork(workspace.root());
    FuzzSupport::require(copies <= 1, "the work file is never copied");
    for (const LibraryItem& item : restored) {
        QFile file(workspace.outputURL(item));
        FuzzSupport::require(file.open(QIODevice::ReadOnly) && file.readAll() == workContent,
                             "a restored item's file is the work file, in the library");
        FuzzSupport::require(copies == 1, "a restored work file is in one place");
    }
    return 0;
}
