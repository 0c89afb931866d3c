pragma Singleton
import QtQml

// The symbols the screens name, drawn from the Material Design icon font.
QtObject {
    readonly property string family: "Material Icons"

    readonly property var glyphs: ({
        "waveform": "\ue1b8",                           // graphic_eq
        "waveform.path": "\ue176",                      // waves
        "checkmark.circle.fill": "\ue86c",              // check_circle
        "circle": "\ue836",                             // radio_button_unchecked
        "ellipsis.circle": "\ue5d3",                    // more_horiz
        "magnifyingglass": "\ue8b6",                    // search
        "trash": "\ue872",                              // delete
        "slider.horizontal.3": "\ue429",                // tune
        "square.stack": "\ue030",                       // library_music
        "gearshape": "\ue8b8",                          // settings
        "star.fill": "\ue838",                          // star
        "envelope": "\ue158",                           // mail
        "arrow.up.right": "\ue0b2",                     // call_made
        "video.badge.plus": "\ue070",                   // video_call
        "folder.badge.plus": "\ue2cc",                  // create_new_folder
        "iphone": "\ue30a",                             // computer: this machine
        "play.circle": "\ue1c4",                        // play_circle
        "list.bullet.rectangle": "\ue0ee",              // list_alt
        "film": "\ue02c",                               // movie
        "arrow.down.right.and.arrow.up.left": "\ue94d", // compress
        "scissors": "\ue14e",                           // content_cut
        "chevron.right": "\ue5cc",                      // chevron_right
        "rectangle.stack.badge.plus": "\ue02e",         // library_add
        "square.split.2x1": "\ue8ec",                   // view_column
        "bell": "\ue7f4",                               // notifications
        "arrow.right.to.line": "\ue5dd",                // last_page
        "arrow.left.to.line": "\ue5dc",                 // first_page
        "arrow.up": "\ue5d8",                           // arrow_upward
        "arrow.down": "\ue5db",                         // arrow_downward
        "minus.circle": "\ue15d",                       // remove_circle_outline
        "arrow.uturn.backward": "\ue166",               // undo
        "arrow.uturn.forward": "\ue15a",                // redo
        "gobackward.10": "\ue059",                      // replay_10
        "goforward.10": "\ue056",                       // forward_10
        "play.circle.fill": "\ue038",                   // play_circle_filled
        "pause.circle.fill": "\ue035",                  // pause_circle_filled
        "line.3.horizontal": "\ue25d",                  // drag_handle
        "chevron.down": "\ue5cf",                       // expand_more
        "exclamationmark.triangle.fill": "\ue002",      // warning
        "folder": "\ue2c7",                             // folder
        "square.and.arrow.up": "\ue80d",                // share
        "checkmark.circle": "\ue92d",                   // check_circle_outline
        "exclamationmark.circle": "\ue001",             // error_outline
        "clock": "\ue8b5",                              // schedule
        "chevron.left": "\ue5cb"                        // chevron_left
    })

    function glyph(name) {
        return glyphs[name] || ""
    }
}
