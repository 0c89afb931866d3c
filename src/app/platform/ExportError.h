#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A copy that could not be saved where the user chose. Its message, what() included, names the
// file and the folder as the user picked them and tells in the interface language what stood in
// the way; the hidden name the copy was written under never shows.
class ExportError : public std::exception {
public:
    // `name` is the file name the copy was to get in `folder`, `errorNumber` the errno of the
    // step that failed; an errno the app has no words of its own for is told in the OS's.
    ExportError(const QString& name, const QString& folder, int errorNumber);

    QString message() const { return QString::fromUtf8(m_message); }
    int errorNumber() const { return m_errorNumber; }
    const char* what() const noexcept override { return m_message.constData(); }

private:
    int m_errorNumber;
    QByteArray m_message; // UTF-8, in the language current when the error was made
};
