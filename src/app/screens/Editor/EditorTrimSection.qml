pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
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

    SwitchRow {
        objectName: "trimToggle"
        text: Texts.t("trim.enabled", Texts.revision)
        checked: section.editor.trimEnabled
        onToggled: section.editor.trimEnabled = checked
    }

    // Made only while shown, like the editor's sections.
    Repeater {
        model: section.editor.trimDetailsVisible ? 1 : 0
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
                    currentIndex: section.editor.removeSelection ? 1 : 0
                    Accessible.name: Texts.t("trim.mode", Texts.revision)
                    onActivated: index => section.editor.removeSelection = index === 1
                }
            }

            EditorNumberField {
                objectName: "trimStartField"
                key: "trim.start"
                value: section.editor.startText
                onCommitted: text => section.editor.typeStart(text)
            }
            TrimSlider {
                objectName: "trimStartSlider"
                editor: section.editor
                key: "trim.start"
                from: section.editor.startSliderFrom
                to: section.editor.startSliderTo
                value: section.editor.rangeStart
                onSlid: seconds => section.editor.slideStart(seconds)
            }
            EditorNumberField {
                objectName: "trimEndField"
                key: "trim.end"
                value: section.editor.endText
                onCommitted: text => section.editor.typeEnd(text)
            }
            TrimSlider {
                objectName: "trimEndSlider"
                editor: section.editor
                key: "trim.end"
                from: section.editor.endSliderFrom
                to: section.editor.endSliderTo
                value: section.editor.rangeEnd
                onSlid: seconds => section.editor.slideEnd(seconds)
            }

            Button {
                objectName: "addRange"
                flat: true
                text: Texts.t("range.add", Texts.revision)
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.accent
                onClicked: section.editor.addRange()
            }

            Repeater {
                model: section.editor.extraRangeTexts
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
                        onClicked: section.editor.removeExtraRange(extra.index)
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
