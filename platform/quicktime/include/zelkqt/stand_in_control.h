// Test controls exported by the QuickTime stand-in (QuickTime.qts) next to
// its three entry points. Tests look them up with GetProcAddress on the
// module QuickTimeLibrary bound, so that they act on that very instance.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {
// What the 'qtim' query answers from now on; present 0 makes it fail.
typedef void (*ZelkQTSetVersionProc)(int32_t version, int32_t present);
// The next `count` movie file writes (movie resources, flattening) fail with
// `status` and leave the file they would replace as it was.
typedef void (*ZelkQTFailMovieFileWritesProc)(int32_t count, int32_t status);
// Where the progress of a movie whose progress procedure is the default
// dialog goes: (operation, percent from 0 to 100). Null: nowhere. The sink
// runs inside a QuickTime call and must not call QuickTime.
typedef void (*ZelkQTProgressSink)(const char* operation, int32_t percent);
typedef void (*ZelkQTSetProgressSinkProc)(ZelkQTProgressSink sink);
// Handles alive and handles locked.
typedef size_t (*ZelkQTCountProc)(void);
// How settings dialogs answer: 0 accept as set, 1 cancel, 2 accept with
// the codec type, depth and quality given, -1 as the variable ZELKQT_DIALOG
// says (the answer before any is set).
typedef void (*ZelkQTAnswerDialogsProc)(int32_t answer, uint32_t codecType, int32_t depth,
                                        uint32_t quality);
}

namespace zelkqt {
constexpr const char* kSetVersionExport = "ZelkQTSetVersion";
constexpr const char* kLiveHandlesExport = "ZelkQTLiveHandles";
constexpr const char* kLockedHandlesExport = "ZelkQTLockedHandles";
constexpr const char* kLiveMoviesExport = "ZelkQTLiveMovies";  // movies not disposed
constexpr const char* kLiveObjectsExport =
    "ZelkQTLiveObjects";  // edit states, user data lists, metadata,
                          // codec lists, sequences, components
constexpr const char* kAnswerDialogsExport = "ZelkQTAnswerDialogs";
constexpr const char* kOpenFilesExport = "ZelkQTOpenMovieFiles";
constexpr const char* kFailMovieFileWritesExport = "ZelkQTFailMovieFileWrites";
constexpr const char* kSetProgressSinkExport = "ZelkQTSetProgressSink";
// The version answered before a test sets one: QuickTime 7.1.
constexpr int32_t kDefaultVersion = 0x07108000;
}  // namespace zelkqt
