/*
 * Sorts the arguments into options, display options and positional ones in a single pass, then
 * judges them in a fixed order: help, version, a display option without its value, the command
 * word, the remaining options and last the number of operands. The first problem found ends the
 * parse and is returned in the error field, not thrown. The action is set before the later checks,
 * so a line with an error can still carry a command's action, and a caller has to look at error
 * first.
 */
#include "CommandLine.h"

#include <QSet>

namespace {

const QString extractWord = QStringLiteral("extract");
const QString applyWord = QStringLiteral("apply-profile");
const QString jsonOption = QStringLiteral("--json");
const QString helpOption = QStringLiteral("--help");
const QString versionOption = QStringLiteral("--version");
const QString endOfOptions = QStringLiteral("--");

// The options with which Qt lets a user choose how and where the window shows. Qt takes them with
// one dash or two.
const QSet<QString> displayOptionsWithValue{
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
    QStringLiteral("display"),
};
const QSet<QString> displayFlags{QStringLiteral("reverse")};

// Expects an argument that starts with a dash. "-platform" and "--platform" both give "platform";
// a lone "-" gives an empty name, which is in neither set, so it is collected as an ordinary
// option.
QString displayOptionName(const QString& argument) {
    const qsizetype dashes = argument.startsWith(QStringLiteral("--")) ? 2 : 1;
    return argument.mid(dashes);
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine line;
    QStringList options;
    QStringList positional;
    bool optionsEnded = false;
    QString valueMissing;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (optionsEnded || !argument.startsWith(u'-')) {
            positional.append(argument);
            continue;
        }
        // Once this has been seen, a second "--" is taken above as a positional argument.
        if (argument == endOfOptions) {
            optionsEnded = true;
            continue;
        }
        const QString name = displayOptionName(argument);
        if (displayFlags.contains(name)) {
            line.displayOptions.append(argument);
        } else if (displayOptionsWithValue.contains(name)) {
            // Only noted here, because --help or --version earlier in the line still wins.
            // Otherwise the next argument is the value whatever it looks like: in "-platform
            // --json", "--json" is the value and is not read as an option.
            if (index + 1 == arguments.size())
                valueMissing = QStringLiteral("%1 needs a value.").arg(argument);
            else
                line.displayOptions << argument << arguments.at(++index);
        } else {
            options.append(argument);
        }
    }
    // A request for help or the version is answered whatever else the line holds.
    if (options.contains(helpOption)) {
        line.action = Action::help;
        return line;
    }
    if (options.contains(versionOption)) {
        line.action = Action::version;
        return line;
    }

    if (!valueMissing.isEmpty()) {
        line.error = valueMissing;
        return line;
    }
    // The word counts only as the first positional argument, though options may precede it:
    // "--json extract a.mp4" is a command, while "a.mp4 extract" opens two files.
    if (!positional.isEmpty() && positional.first() == extractWord)
        line.action = Action::extract;
    else if (!positional.isEmpty() && positional.first() == applyWord)
        line.action = Action::applyProfile;
    // The count below relies on this: "apply-profile Voice a.wav" leaves two operands, the preset
    // and the file.
    if (line.isCommand())
        positional.removeFirst();
    line.operands = positional;

    // Help and version are ruled out by now, so --json is the one option still accepted; giving it
    // twice changes nothing.
    for (const QString& option : std::as_const(options)) {
        if (option != jsonOption) {
            line.error = QStringLiteral("Unknown option: %1").arg(option);
            return line;
        }
        if (!line.isCommand()) {
            line.error = QStringLiteral("--json goes with extract and apply-profile only.");
            return line;
        }
        line.json = true;
    }
    if (line.isCommand() && !line.displayOptions.isEmpty()) {
        line.error = QStringLiteral("The commands take no display options.");
        return line;
    }
    // The number matters for the commands alone; the window may be given no file or many.
    const qsizetype expected = line.action == Action::applyProfile ? 2 : 1;
    if (line.isCommand() && line.operands.size() != expected)
        line.error = line.operands.size() < expected ? QStringLiteral("Missing arguments.")
                                                     : QStringLiteral("Too many arguments.");
    return line;
}

// The display options named here repeat the two sets above, so a change to either belongs in both.
QString CommandLine::usage() {
    return QStringLiteral("Usage: brevanta [DISPLAY OPTION...] [--] [FILE...]\n"
                          "       brevanta extract [--json] [--] FILE\n"
                          "       brevanta apply-profile [--json] [--] PRESET FILE\n"
                          "       brevanta --help | --version\n"
                          "Display options are Qt's: -platform NAME, -platformpluginpath PATH,\n"
                          "-platformtheme NAME, -plugin NAME, -qwindowgeometry GEOMETRY,\n"
                          "-qwindowicon ICON, -qwindowtitle TITLE, -session ID, -display DISPLAY,\n"
                          "-reverse.\n");
}
