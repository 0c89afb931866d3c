pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Brevanta

// The trim range: whether there is one, whether it is kept or cut out, its start and end as typed
// times and as sliders, and the further ranges collected from it. A typed time and the start of
// each slider gesture record one undo point.
EditorSection {
    id: section

    required property EditorModel editor

    header: Texts.t("audio.trim", Texts.revision)

    EditorTrimModel {
        id: trim
        editor: section.editor
    }

    SwitchRow {
        objectName: "trimToggle"
        text: Texts.t("trim.enabled", Texts.revision)
        checked: trim.trimEnabled
        onToggled: trim.trimEnabled = checked
    }

    // Made only while shown, like the editor's sections.
    Repeater {
        model: trim.trimDetailsVisible ? 1 : 0
        ColumnLayout {
            objectName: "trimDetails"
            Layout.fillWidth: true
            spacing: Theme.spacingGroup

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingInline
                Body {
                    text: Texts.t("trim.mode", Texts.revision)
                }
                Picker {
                    objectName: "trimMode"
                    model: [Texts.t("trim.keep", Texts.revision), Texts.t("trim.remove", Texts.revision)]
                    currentIndex: trim.removeSelection ? 1 : 0
                    Accessible.name: Texts.t("trim.mode", Texts.revision)
                    onActivated: index => trim.removeSelection = index === 1
                }
            }

            EditorNumberField {
                objectName: "trimStartField"
                key: "trim.start"
                value: trim.startText
                onCommitted: text => trim.typeStart(text)
            }
            TrimSlider {
                objectName: "trimStartSlider"
                editor: section.editor
                key: "trim.start"
                from: trim.startSliderFrom
                to: trim.startSliderTo
                value: trim.rangeStart
                onSlid: seconds => trim.slideStart(seconds)
            }
            EditorNumberField {
                objectName: "trimEndField"
                key: "trim.end"
                value: trim.endText
                onCommitted: text => trim.typeEnd(text)
            }
            TrimSlider {
                objectName: "trimEndSlider"
                editor: section.editor
                key: "trim.end"
                from: trim.endSliderFrom
                to: trim.endSliderTo
                value: trim.rangeEnd
                onSlid: seconds => trim.slideEnd(seconds)
            }

            TextButton {
                objectName: "addRange"
                text: Texts.t("range.add", Texts.revision)
                Material.foreground: Theme.accent
                onClicked: trim.addRange()
            }

            Repeater {
                model: trim.extraRangeTexts
                RowLayout {
                    id: extra
                    required property int index
                    required property string modelData
                    objectName: "extraRange" + index
                    Layout.fillWidth: true
                    Body {
                        text: extra.modelData
                    }
                    IconButton {
                        objectName: "removeExtraRange" + extra.index
                        symbol: "minus.circle"
                        label: Texts.t("remove", Texts.revision)
                        tint: Theme.destructive
                        onClicked: trim.removeExtraRange(extra.index)
                    }
                }
            }
        }
    }

    // A slider of one end of the range: a drag records one undo point as it begins, a step by key
    // one of its own; every value on the way is stored as it comes.
    component TrimSlider: ValueSlider {
        id: slider
        property EditorModel editor
        property string key
        signal slid(real seconds)
        Layout.fillWidth: true
        Accessible.name: Texts.t(key, Texts.revision)
        onPressedChanged: {
            if (pressed)
                slider.editor.checkpoint()
        }
        onMoved: {
            if (!pressed)
                slider.editor.checkpoint()
            slid(value)
        }
    }
}
