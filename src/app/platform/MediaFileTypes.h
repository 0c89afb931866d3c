#pragma once

#include <QString>
#include <QStringList>

// The file name extensions the app imports, as its file dialogs offer them. The import itself
// judges a file by its content; these are the containers FFmpeg reads and the probe accepts, and
// Ogg Opus; pictures for covers are those Qt's image plugins read.
class MediaFileTypes {
public:
    // Every importable extension, audio and video, in lower case.
    static QStringList extensions();
    // The video containers among them.
    static QStringList videoExtensions();
    // The picture formats this Qt reads, in lower case.
    static QStringList imageExtensions();
    // A file dialog's filter: the title followed by the patterns of each extension in lower and
    // in upper case, "Videos (*.mp4 *.MP4 *.mov *.MOV)".
    static QString nameFilter(const QString& title, const QStringList& extensions);
    // The filter that admits every file.
    static QString anyFileFilter(const QString& title);
};
