#pragma once

// FFmpeg writes its own notes to standard error ("Qavg: ...", "Too many bits ..."); the program
// speaks to people through its own messages alone. Called once at the start of every program
// that links the engine, before any FFmpeg work begins.
void quietFFmpegLog();
