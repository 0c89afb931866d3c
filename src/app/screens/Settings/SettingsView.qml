pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Brevanta

// The preferences, each written the moment it changes; the library's size and the cache
// clearing; the help pages and the contact mail; the version.
Page {
    id: settings
    objectName: "settingsView"

    // Set by a successful cache clearing; shows the confirmation until it is closed.
    property bool cleaned: false

    title: Texts.t("settings", Texts.revision)
    background: Rectangle { color: Theme.background }

    PageColumn {
        objectName: "settingsScroll"
        anchors.fill: parent

        ColumnLayout {
            spacing: Theme.spacingSection

            ListGroup {
                objectName: "preferences"
                header: Texts.t("preferences", Texts.revision)

                PickerRow {
                    objectName: "defaultFormatPicker"
                    title: Texts.t("default.format", Texts.revision)
                    choices: SettingsModel.formats
                    value: Settings.defaultFormat
                    onChosen: chosen => Settings.defaultFormat = chosen
                }
                SettingRow {
                    title: Texts.t("tags.preserve", Texts.revision)
                    Switch {
                        id: preserveTags
                        objectName: "preserveTagsSwitch"
                        checked: Settings.preserveMusicTags
                        onToggled: Settings.preserveMusicTags = checked
                        ShadowlessLayer {
                            part: (parent.indicator as SwitchIndicator).handle
                        }
                        FocusRing {
                            parent: preserveTags.indicator
                            visible: preserveTags.visualFocus
                            innerRadius: preserveTags.indicator.height / 2
                        }
                    }
                }
                PickerRow {
                    objectName: "appearancePicker"
                    title: Texts.t("appearance", Texts.revision)
                    choices: SettingsModel.appearances
                    value: Settings.appearance
                    onChosen: chosen => Settings.appearance = chosen
                }
                PickerRow {
                    objectName: "languagePicker"
                    title: Texts.t("language", Texts.revision)
                    choices: SettingsModel.languages
                    value: Settings.language
                    onChosen: chosen => Settings.language = chosen
                }
            }

            ListGroup {
                objectName: "storage"
                header: Texts.t("storage", Texts.revision)

                SettingRow {
                    title: Texts.t("library", Texts.revision)
                    Body {
                        objectName: "librarySize"
                        Layout.fillWidth: false
                        color: Theme.secondary
                        text: SettingsModel.librarySize
                    }
                }
                ListRow {
                    id: clearCache
                    objectName: "clearCache"
                    text: Texts.t("cache.clear", Texts.revision)
                    enabled: SettingsModel.canClearCache
                    contentItem: Body {
                        text: clearCache.text
                        color: Theme.accent
                    }
                    onClicked: SettingsModel.clearCache()
                }
                Caption {
                    objectName: "storageNote"
                    Layout.margins: Theme.paddingControlSide
                    text: Texts.t("storage.note", Texts.revision)
                }
            }

            ListGroup {
                objectName: "help"
                header: Texts.t("help", Texts.revision)

                Repeater {
                    model: ["formats", "ringtone", "files", "privacy", "terms", "licenses"]
                    ListRow {
                        required property string modelData
                        objectName: "help." + modelData
                        text: Texts.t(modelData + ".guide", Texts.revision)
                        leadsOn: true
                        onClicked: settings.StackView.view.push(helpDetail, { key: modelData })
                    }
                }
                ListRow {
                    visible: SettingsModel.contactURL !== ""
                    text: Texts.t("contact", Texts.revision)
                    symbol: "envelope"
                    onClicked: Qt.openUrlExternally(SettingsModel.contactURL)
                }
            }

            ListGroup {
                objectName: "about"

                SettingRow {
                    title: Texts.t("version", Texts.revision)
                    Body {
                        objectName: "versionLine"
                        Layout.fillWidth: false
                        color: Theme.secondary
                        text: SettingsModel.versionLine
                    }
                }
                Caption {
                    objectName: "localPromise"
                    Layout.margins: Theme.paddingControlSide
                    text: Texts.t("local.promise", Texts.revision)
                }
            }
        }
    }

    Component {
        id: helpDetail
        HelpDetail {}
    }

    Connections {
        target: SettingsModel
        function onCacheCleared() { settings.cleaned = true }
    }

    AlertDialog {
        id: confirmation
        objectName: "cacheClearedAlert"

        visible: settings.cleaned
        title: Texts.t("cache.cleared", Texts.revision)
        // A title and a button, nothing between them.
        topPadding: Theme.spacingGroup
        bottomPadding: 0

        buttons: TextButton {
            objectName: "cacheClearedOK"
            text: Texts.t("ok", Texts.revision)
            onClicked: confirmation.reject()
        }

        onClosed: settings.cleaned = false
    }

    // A row with its title, which wraps, at the leading edge and its control at the trailing one.
    component SettingRow: Pane {
        id: row
        property string title
        default property alias control: slot.data

        Layout.fillWidth: true
        topPadding: Theme.paddingControl
        bottomPadding: Theme.paddingControl
        leftPadding: Theme.paddingControlSide
        rightPadding: Theme.paddingControlSide
        // The line between this row and the one above it, as between list rows.
        background: Item {
            Rectangle {
                visible: row.y > 0
                x: row.mirrored ? 0 : Theme.paddingControlSide
                width: parent.width - Theme.paddingControlSide
                height: Theme.outlineWidth
                color: Theme.outline
            }
        }

        RowLayout {
            width: parent.width
            spacing: Theme.spacingCard
            Body { text: row.title }
            RowLayout { id: slot }
        }
    }

    // A setting chosen from a list of choices, each a "value" and its "title".
    component PickerRow: SettingRow {
        id: picker
        property var choices
        property string value
        signal chosen(string chosen)

        Picker {
            objectName: picker.objectName + ".box"
            model: picker.choices
            textRole: "title"
            valueRole: "value"
            flat: true
            currentIndex: picker.choices?.indexOf(picker.value) ?? -1
            onActivated: picker.chosen(currentValue)
        }
    }
}
