#pragma once

#include <QString>
#include <QStringList>

// What the share tool's arguments ask for: files to share, or a word about the tool itself.
// "--" ends the options, so a file whose name starts with "-" can follow it.
struct ShareArguments {
    enum class Action { share, help, version };

    Action action = Action::share;
    QStringList files;
    // Why the arguments make no request; empty when they make one.
    QString error;

    // The arguments without the program's name.
    static ShareArguments parse(const QStringList& arguments);
    static QString usage();
};
