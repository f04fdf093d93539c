// Message boxes through one replaceable sink: the console sink prints
// "caption: text" on standard error and answers with the default button.
#include "platform/message_box.h"

#include <cstdio>

namespace platform {
namespace {

class ConsoleSink : public MessageBoxSink {
public:
    int Show(void*, const std::string& text, const std::string& caption, UINT type) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return DefaultButton(type);
    }
};

ConsoleSink consoleSink;
MessageBoxSink* currentSink = nullptr;  // null: the console sink

}  // namespace

MessageBoxSink* SetMessageBoxSink(MessageBoxSink* sink) {
    MessageBoxSink* previous = CurrentMessageBoxSink();
    currentSink = sink;
    return previous;
}

MessageBoxSink* CurrentMessageBoxSink() { return currentSink ? currentSink : &consoleSink; }

int DefaultButton(UINT type) {
    // The buttons of each box in their order; MB_DEFBUTTONn picks the n-th,
    // and a button number the box does not have falls back to the first.
    static const int kButtons[6][3] = {
        {IDOK, IDOK, IDOK},              // MB_OK
        {IDOK, IDCANCEL, IDOK},          // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
        {IDYES, IDNO, IDYES},            // MB_YESNO
        {IDRETRY, IDCANCEL, IDRETRY},    // MB_RETRYCANCEL
    };
    UINT buttons = type & 0xF;
    if (buttons > 5) buttons = 0;
    UINT which = (type >> 8) & 0xF;
    if (which > 2) which = 0;
    return kButtons[buttons][which];
}

MessageBoxRecorder::MessageBoxRecorder() : previous_(SetMessageBoxSink(this)) {}

MessageBoxRecorder::~MessageBoxRecorder() {
    if (CurrentMessageBoxSink() == this) SetMessageBoxSink(previous_);
}

int MessageBoxRecorder::Show(void*, const std::string& text, const std::string& caption,
                             UINT type) {
    boxes.push_back({text, caption, type});
    if (answers.empty()) return DefaultButton(type);
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

}  // namespace platform

int MessageBoxA(void* owner, const char* text, const char* caption, UINT type) {
    return platform::CurrentMessageBoxSink()->Show(owner, text ? text : "", caption ? caption : "",
                                                   type);
}
