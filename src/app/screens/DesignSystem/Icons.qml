pragma Singleton
import QtQml

// The symbols the screens name, drawn from the Material Design icon font.
QtObject {
    readonly property string family: "Material Icons"

    readonly property var glyphs: ({
        "waveform": "\ue1b8",                           // graphic_eq
        "waveform.path": "\ue176",                      // waves
        "slider.horizontal.3": "\ue429",                // tune
        "square.stack": "\ue030",                       // library_music
        "gearshape": "\ue8b8",                          // settings
        "arrow.up.right": "\ue0b2",                     // call_made
        "video.badge.plus": "\ue070",                   // video_call
        "folder.badge.plus": "\ue2cc",                  // create_new_folder
        "iphone": "\ue30a",                             // computer: this machine
        "play.circle": "\ue1c4",                        // play_circle
        "list.bullet.rectangle": "\ue0ee",              // list_alt
        "film": "\ue02c",                               // movie
        "arrow.down.right.and.arrow.up.left": "\ue94d", // compress
        "scissors": "\ue14e",                           // content_cut
        "arrow.right.to.line": "\ue5dd",                // last_page
        "arrow.left.to.line": "\ue5dc",                 // first_page
        "chevron.down": "\ue5cf",                       // expand_more
        "chevron.forward": "\ue5cc",                    // chevron_right
        "chevron.backward": "\ue5cb"                    // chevron_left
    })

    function glyph(name) {
        return glyphs[name] || ""
    }
}
