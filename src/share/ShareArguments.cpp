/*
 * Sorts the share tool's arguments in one pass into files, an action and at most one error.
 * Nothing is thrown and no file is looked at, so a bad option shows only in the returned error.
 */
#include "ShareArguments.h"

ShareArguments ShareArguments::parse(const QStringList& arguments) {
    ShareArguments parsed;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (optionsEnded || !argument.startsWith(u'-')) {
            parsed.files.append(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"--help") {
            parsed.action = Action::help;
        } else if (argument == u"--version") {
            // Help outranks version in either order: both "--version --help" and "--help
            // --version" end as help.
            if (parsed.action != Action::help)
                parsed.action = Action::version;
        } else if (parsed.error.isEmpty()) {
            // Only the first unknown option is kept; the loop goes on, since a later "--help" can
            // still clear it.
            parsed.error = QStringLiteral("Unknown option: %1").arg(argument);
        }
    }
    // A request for help or the version is answered whatever else the line holds.
    if (parsed.action != Action::share)
        parsed.error.clear();
    return parsed;
}

QString ShareArguments::usage() {
    return QStringLiteral("Usage: brevanta-share [--] FILE...\n"
                          "       brevanta-share --help | --version\n"
                          "Hands audio and video files to Brevanta, which adds them to its editor "
                          "when it next opens or becomes active.\n");
}
