/*
 * Runs one file or folder choice at a time, first through the desktop portal and, if that is
 * unreachable or fails, through Qt's own dialog. open() marks the chooser visible and asks the
 * portal; both routes translate the same mode, title, folder and filters into their own terms and
 * bring their result to finish(). There the visible flag drops and the result goes out as chosen,
 * or as cancelled when the list is empty.
 */
#include "FileChooser.h"

#include "PortalRequest.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QWindow>

namespace {

// The portal's filters, a(sa(us)): a name and its glob patterns (kind 0).
struct FilterPattern {
    uint kind = 0;
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<FilterPattern> patterns;
};

} // namespace

// The metatype macro must stand at global scope, so the unnamed namespace closes before it and
// opens again after.
Q_DECLARE_METATYPE(FilterPattern)
Q_DECLARE_METATYPE(PortalFilter)

namespace {

// The order of the fields is the wire format: the number first, then the string, as in (us).
QDBusArgument& operator<<(QDBusArgument& out, const FilterPattern& pattern) {
    out.beginStructure();
    out << pattern.kind << pattern.pattern;
    out.endStructure();
    return out;
}

// Filters are only sent here, but registering a type with Qt D-Bus takes both operators.
const QDBusArgument& operator>>(const QDBusArgument& in, FilterPattern& pattern) {
    in.beginStructure();
    in >> pattern.kind >> pattern.pattern;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const PortalFilter& filter) {
    out.beginStructure();
    out << filter.name << filter.patterns;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalFilter& filter) {
    in.beginStructure();
    in >> filter.name >> filter.patterns;
    in.endStructure();
    return in;
}

// "Videos (*.mp4 *.MP4)" as the portal takes it.
QList<PortalFilter> portalFilters(const QStringList& nameFilters) {
    // The first group is greedy and the second allows no parentheses, so only the last pair
    // counts: "Clips (raw) (*.mov)" gives the name "Clips (raw)" and the pattern "*.mov".
    static const QRegularExpression form(QStringLiteral(R"(^(.*)\(([^()]*)\)\s*$)"));
    QList<PortalFilter> filters;
    for (const QString& nameFilter : nameFilters) {
        const QRegularExpressionMatch parts = form.match(nameFilter);
        // A filter without a closing pair of parentheses is left out; the others still go through.
        if (!parts.hasMatch())
            continue;
        PortalFilter filter{parts.captured(1).trimmed(), {}};
        for (const QString& pattern : parts.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            filter.patterns.append({0, pattern});
        filters.append(filter);
    }
    return filters;
}

} // namespace

FileChooser::FileChooser(QObject* parent) : QObject(parent) {
    // Qt D-Bus can only marshal the filters inside the options map once the structs and their
    // lists are registered.
    qDBusRegisterMetaType<FilterPattern>();
    qDBusRegisterMetaType<QList<FilterPattern>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
}

FileChooser::~FileChooser() {
    // The dialog has no parent to delete it. The guarded pointer is null if it was never made or
    // has already deleted itself, and deleting null does nothing.
    delete m_dialog.data();
}

QString FileChooser::startFolder(const QUrl& folder) {
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : QString();
    // An empty address, a remote one, a plain file or a vanished folder all lead to the home
    // folder.
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QDir::homePath();
}

void FileChooser::open() {
    if (m_visible)
        return;
    // Set before the portal is asked, so a second open() returns early until finish() clears it.
    m_visible = true;
    emit visibleChanged();
    askPortal();
}

void FileChooser::askPortal() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.FileChooser"),
        m_mode == Mode::SaveFile ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile"));
    call << PortalRequest::parentWindow() << m_title;
    QVariantMap options{
        {QStringLiteral("modal"), true},
        // A path in bytes, ended by a zero byte.
        {QStringLiteral("current_folder"), QFile::encodeName(startFolder(m_folder)) + '\0'}};
    // The portal has no separate call for folders: that mode goes out as OpenFile with "directory"
    // set.
    switch (m_mode) {
    case Mode::OpenFile:
        break;
    case Mode::OpenFiles:
        options.insert(QStringLiteral("multiple"), true);
        break;
    case Mode::SaveFile:
        options.insert(QStringLiteral("current_name"), m_currentName);
        break;
    case Mode::Folder:
        options.insert(QStringLiteral("directory"), true);
        break;
    }
    // Choosing a folder leaves the filters out, since they match file names.
    if (m_mode != Mode::Folder && !m_nameFilters.isEmpty())
        options.insert(QStringLiteral("filters"),
                       QVariant::fromValue(portalFilters(m_nameFilters)));
    auto* request = new PortalRequest(call, options, this);
    connect(request, &PortalRequest::unreachable, this, &FileChooser::showDialog);
    connect(request, &PortalRequest::answered, this,
            [this](PortalRequest::Response response, const QVariantMap& results) {
                switch (response) {
                case PortalRequest::Response::chosen: {
                    QList<QUrl> urls;
                    // A reply without "uris" yields an empty list, which finish() reports as
                    // cancelled.
                    for (const QString& uri : results.value(QStringLiteral("uris")).toStringList())
                        urls.append(QUrl(uri));
                    finish(urls);
                    break;
                }
                case PortalRequest::Response::cancelled:
                    finish({});
                    break;
                // The chooser stays visible across this switch, because finish() has not run yet.
                case PortalRequest::Response::failed:
                    // The portal could not show a chooser; ours still can.
                    showDialog();
                    break;
                }
            });
    // Sent only after both handlers are connected, so an early answer cannot slip past them.
    request->send();
}

void FileChooser::showDialog() {
    auto* dialog = new QFileDialog(nullptr, m_title, startFolder(m_folder));
    m_dialog = dialog;
    dialog->setObjectName(QStringLiteral("fileChooserDialog"));
    // The dialog deletes itself once closed, which also clears m_dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's dialog in any case: a platform's own would bring back what the portal stands for.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (m_mode != Mode::Folder && !m_nameFilters.isEmpty())
        dialog->setNameFilters(m_nameFilters);
    switch (m_mode) {
    case Mode::OpenFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case Mode::OpenFiles:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case Mode::SaveFile:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // A copy never replaces a file: it takes the next free name.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile(m_currentName);
        break;
    case Mode::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        QList<QUrl> urls;
        // A rejected dialog leaves the list empty, so it ends as cancelled.
        if (result == QDialog::Accepted) {
            for (const QString& path : dialog->selectedFiles())
                urls.append(QUrl::fromLocalFile(path));
        }
        finish(urls);
    });
    // Over the window it was opened from; the dialog's own window exists once it has an id.
    if (QWindow* window = QGuiApplication::focusWindow()) {
        // Asking for the id creates the native window; before that windowHandle() may be null.
        dialog->winId();
        dialog->windowHandle()->setTransientParent(window);
    }
    dialog->open();
}

void FileChooser::finish(const QList<QUrl>& urls) {
    // Cleared before the result is emitted, so a handler of chosen or cancelled can call open()
    // again at once.
    m_visible = false;
    emit visibleChanged();
    if (urls.isEmpty()) {
        emit cancelled();
        return;
    }
    QList<QUrl> given = urls;
    // A typed name without an extension gets the one of the file it names.
    if (m_mode == Mode::SaveFile && !m_defaultSuffix.isEmpty() && given.first().isLocalFile()) {
        const QString path = given.first().toLocalFile();
        // With the default suffix "mp3", a typed "Take" becomes "Take.mp3", while "Take.wav" stays
        // as typed.
        if (QFileInfo(path).suffix().isEmpty())
            given.first() = QUrl::fromLocalFile(path + QLatin1Char('.') + m_defaultSuffix);
    }
    emit chosen(given);
}
