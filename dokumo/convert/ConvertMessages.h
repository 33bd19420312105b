// What the conversion driver tells its window, and the sink it tells it to.
#pragma once

#include <QString>

#include <cstdint>

inline constexpr uint32_t kWM_USER = 0x400;

// WParam is the file index in every message except WM_CONVERT_BUTTONS.
enum : uint32_t {
    // Sent; LParam 1 when it was the last file, else 0.
    WM_FILE_SKIPPED = kWM_USER + 114,
    // Posted; LParam the file's percent (0 when its first page starts).
    WM_FILE_PROGRESS = kWM_USER + 141,
    // Posted; LParam the engine's error code (864 reading, 896 writing).
    WM_FILE_ERROR = kWM_USER + 142,
    // Posted; LParam 0 file done and more follow, 1 run over, 3 run stopped.
    WM_FILE_DONE = kWM_USER + 143,
    // Posted; WParam 0 before a file's save phase, 1 when the file is done.
    WM_CONVERT_BUTTONS = kWM_USER + 145,
};

inline constexpr intptr_t kFileDoneMore = 0;
inline constexpr intptr_t kFileDoneLast = 1;
inline constexpr intptr_t kFileDoneStopped = 3;

// Engine error codes the window explains.
inline constexpr intptr_t kFileErrorReading = 864;
inline constexpr intptr_t kFileErrorWriting = 896;

// Message box button sets and icons, as the window's message box routine.
enum class TMessageButtons { Ok = 1, OkCancel = 2, YesNo = 3, YesNoCancel = 4 };
enum class TMessageIcon { Information = 1, Question = 2, Error = 3, Warning = 4 };

// The receiver of the driver's messages (the main window, a console, a test).
//
// Threads: Post and Send are called from the thread that calls the driver
// (Start, Stop) and from the engine's notification thread; the progress
// ticker posts from its own thread. An implementation must not block Post.
// Send is used for WM_FILE_SKIPPED only; a window that blocks in Send until
// its own thread handled the message must not wait for the driver
// (Stop) on that thread at the same time. ShowMessage is the driver's
// message box: the receiver decides where and on which thread to show it.
class IConvertMessageSink {
public:
    virtual ~IConvertMessageSink() = default;
    virtual void Post(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
    virtual void Send(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
    virtual void ShowMessage(const QString& text, TMessageButtons buttons, TMessageIcon icon) = 0;
    // Lets the window handle what is pending (between two files).
    virtual void ProcessMessages() {}
};
