#pragma once

#include <QString>
#include <Qt>

class QFileDialog;
class QLineEdit;
class QPushButton;

// Qt's file dialog, as the app's choosers show it where the desktop has no portal, driven as a
// person drives it: through its name field, its list of files and its buttons.
namespace FallbackChooser {

// The dialog on screen, once it shows; nothing when none shows.
QFileDialog* shown();
QLineEdit* nameField(QFileDialog* dialog);
QPushButton* acceptButton(QFileDialog* dialog);
// Replaces the name field's text by typing.
void typeName(QFileDialog* dialog, const QString& name);
// Clicks the row of the file or folder in the list, once the list holds it; false when it
// never does.
bool clickRow(QFileDialog* dialog, const QString& name, Qt::KeyboardModifiers modifiers = {});
// Double-clicks a folder's row to go into it, and waits until the dialog shows that folder.
bool enterFolder(QFileDialog* dialog, const QString& name);
void accept(QFileDialog* dialog);
void cancel(QFileDialog* dialog);

} // namespace FallbackChooser
