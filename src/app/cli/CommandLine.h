#pragma once

#include <QString>
#include <QStringList>

// What the program's arguments ask for: the window with files to open, one of the two commands,
// or a word about the program itself. Options may stand anywhere; "--" ends them, so a file
// whose name starts with "-" can follow it. The whole line is judged here, before anything needs
// a display.
struct CommandLine {
    enum class Action { openWindow, extract, applyProfile, help, version };

    Action action = Action::openWindow;
    bool json = false;
    // The files to open, or the command's own arguments.
    QStringList operands;
    // Qt's own options for the window (such as "-platform NAME"), each followed by its value when
    // it takes one; only the window takes them.
    QStringList displayOptions;
    // Why the arguments make no request; empty when they make one.
    QString error;

    // The arguments without the program's name.
    static CommandLine parse(const QStringList& arguments);
    static QString usage();

    bool isCommand() const { return action == Action::extract || action == Action::applyProfile; }
};
