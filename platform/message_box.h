// Message boxes through one replaceable sink. Console programs keep the
// default sink, which prints "caption: text" to standard error and answers
// with the box's default button. Windowed programs install a Qt sink
// (guikit/) when a display is available. Tests install a MessageBoxRecorder
// that keeps every box and answers as the test says.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/win_types.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace platform {

class MessageBoxSink {
public:
    virtual ~MessageBoxSink() = default;
    // `owner` is the owning window or null; returns the button pressed.
    virtual int Show(void* owner, const std::string& text, const std::string& caption,
                     UINT type) = 0;
};

// Installs a sink (null: back to the console sink). Returns the previous one.
MessageBoxSink* SetMessageBoxSink(MessageBoxSink* sink);
MessageBoxSink* CurrentMessageBoxSink();

// The button a box of `type` answers with when nobody presses one: its
// default button (MB_DEFBUTTONn), e.g. IDOK for MB_OK, IDYES for MB_YESNO.
int DefaultButton(UINT type);

// Keeps every box shown while it is installed, and answers from `answers`
// in order (the box's default button once they run out).
class MessageBoxRecorder : public MessageBoxSink {
public:
    struct Box {
        std::string text;
        std::string caption;
        UINT type = 0;
    };
    MessageBoxRecorder();   // installs itself
    ~MessageBoxRecorder() override;  // puts the previous sink back
    int Show(void* owner, const std::string& text, const std::string& caption,
             UINT type) override;

    std::vector<Box> boxes;
    std::deque<int> answers;

private:
    MessageBoxSink* previous_;
};

}  // namespace platform

// The call the programs make. text or caption null: empty text.
int MessageBoxA(void* owner, const char* text, const char* caption, UINT type);
