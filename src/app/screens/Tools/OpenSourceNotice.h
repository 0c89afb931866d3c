#pragma once

#include <QList>
#include <QString>

// A licence notice that ships with the program: `id` names its text file without ".txt", and
// `title` is shown as it is in every language.
struct OpenSourceNotice {
    QString id;
    QString title;

    // The notices in the order the licences page lists them.
    static const QList<OpenSourceNotice>& all();
    // The text of "<id>.txt" in `folder`; the id itself when the file is missing, cannot be read or
    // is not valid UTF-8, so the page never shows a garbled or empty licence.
    static QString text(const QString& folder, const QString& id);

    bool operator==(const OpenSourceNotice& other) const = default;
};
