#include "CommandLine.h"

namespace {

const QString extractWord = QStringLiteral("extract");
const QString applyWord = QStringLiteral("apply-profile");
const QString jsonOption = QStringLiteral("--json");
const QString helpOption = QStringLiteral("--help");
const QString versionOption = QStringLiteral("--version");
const QString endOfOptions = QStringLiteral("--");

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine line;
    QStringList options;
    QStringList positional;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == endOfOptions)
            optionsEnded = true;
        else if (!optionsEnded && argument.startsWith(u'-'))
            options.append(argument);
        else
            positional.append(argument);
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

    if (!positional.isEmpty() && positional.first() == extractWord)
        line.action = Action::extract;
    else if (!positional.isEmpty() && positional.first() == applyWord)
        line.action = Action::applyProfile;
    if (line.isCommand())
        positional.removeFirst();
    line.operands = positional;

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
    const qsizetype expected = line.action == Action::applyProfile ? 2 : 1;
    if (line.isCommand() && line.operands.size() != expected)
        line.error = line.operands.size() < expected ? QStringLiteral("Missing arguments.")
                                                     : QStringLiteral("Too many arguments.");
    return line;
}

QString CommandLine::usage() {
    return QStringLiteral("Usage: brevanta [--] [FILE...]\n"
                          "       brevanta extract [--json] [--] FILE\n"
                          "       brevanta apply-profile [--json] [--] PRESET FILE\n"
                          "       brevanta --help | --version\n");
}
