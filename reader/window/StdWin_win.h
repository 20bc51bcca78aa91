// StdWin: the reader's own thin object layer over Win32 top-level windows.
// reader/window sits on reader/imaging (the boxes draw on a surface) and
// the folders below it; only reader/app builds on it.
//
// Every TWin owns one window of the shared class "WCPagorix". One window
// procedure serves all of them: it finds the object through the TControl
// link kept in GWL_USERDATA and hands the message to HandleMessage, which
// looks the message number up in the object's class table and then in its
// bases' (the nearest declaration wins). Every message handled this way is
// passed on to DefWindowProc afterwards; handlers rely on that.
//
// Objects are built and torn down in two phases because C++ does not
// dispatch virtual calls from constructors and destructors: create one with
// NewWin<T>(...) (constructor, then Create) and free it through the TWinPtr
// it came in, whose deleter runs Destroy (BeforeDestroy, then the window
// goes) before the object is deleted. No exception leaves the window
// procedure.
#pragma once

#include <windows.h>
// The system's names that collide with the reader's own operations.
#undef DrawText
#undef MessageBox

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace pagorix {

class TWin;

// One message as the window procedure received it.
struct TMessageRec {
    HWND Window;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
};

// What a message handler sees; Result is discarded by the window procedure.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

using TMessageHandler = void (TWin::*)(TMessage&);

struct TMessageEntry {
    UINT Msg;
    TMessageHandler Handler;
};

// A class's handlers by message number, chained to its base class's table.
struct TMessageTable {
    const TMessageTable* Parent;
    const TMessageEntry* Entries;
    std::size_t Count;
};

// Cast a subclass's member to the table's handler type.
template <class T> constexpr TMessageHandler Handler(void (T::*h)(TMessage&)) {
    return static_cast<TMessageHandler>(h);
}

// The link between a window and its object (kept in GWL_USERDATA).
struct TControl {
    std::uint8_t LinkState = 1; // 1 while the object is in use
    TWin* Window = nullptr;
};

class TWin {
  public:
    TWin();
    TWin(const TWin&) = delete;
    TWin& operator=(const TWin&) = delete;

    // Slot 0: registers the class, creates the hidden window, links it to
    // this object, keeps its DC with the default font selected. Calls
    // BeforeCreate first and AfterCreate last. Call once (NewWin does).
    virtual void Create();
    // Slot 1: CallDefault := true, then the handler for Rec.Msg, if any.
    virtual void HandleMessage(const TMessageRec& Rec, bool& CallDefault);
    virtual void BeforeCreate() {}
    virtual void AfterCreate() {}
    virtual void BeforeDestroy() {}
    virtual void Paint() {}
    virtual void MouseMove(std::int32_t X, std::int32_t Y) { (void)X, (void)Y; }
    // Button: 0 left, 1 right.
    virtual void MouseButton(bool Down, std::int32_t Button, std::int32_t X, std::int32_t Y) {
        (void)Down, (void)Button, (void)X, (void)Y;
    }
    virtual void KeyEvent(bool Down, std::int32_t KeyCode) { (void)Down, (void)KeyCode; }
    virtual void Timer(std::int32_t TimerId) { (void)TimerId; }
    virtual void UserMessage(std::uint16_t A, std::uint16_t B) { (void)A, (void)B; }
    // Work to do while Run finds no message waiting; true when there was
    // some (Run asks again before it waits). Keep each call short: input
    // waits for it. Base: nothing.
    virtual bool Idle() { return false; }
    // The class's message table; a subclass with handlers of its own returns
    // a table whose Parent is its base's.
    virtual const TMessageTable& MessageTable() const;
    virtual ~TWin();

    // BeforeDestroy, then the DC is released and the window destroyed. The
    // object is terminated first, so the window's last messages are answered
    // with 0 and nothing reaches a half-destroyed object. Idempotent.
    void Destroy();

    // PeekMessage (PM_REMOVE) for this window only; dispatches what it got.
    // Does nothing once the window is gone.
    void ProcessPendingMessage();
    // GetMessage for any window of the thread (waits) and dispatches it; a
    // WM_QUIT is taken and dropped.
    void ProcessNextMessage();
    // Terminated := false, then ProcessNextMessage until Terminated, with
    // Idle called whenever no message is waiting. Once the window is gone
    // (destroyed by the system) it returns at once with Terminated set.
    void Run();
    void Terminate() { Terminated = true; }

    void SetWindowPosition(std::int32_t X, std::int32_t Y);
    std::int32_t WindowWidth() const;
    std::int32_t WindowHeight() const;
    std::int32_t WindowLeft() const;
    std::int32_t WindowTop() const;
    void SetWindowSize(std::int32_t W, std::int32_t H);
    void Show();
    void SetWindowStyle(LONG S);
    void SetWindowExStyle(LONG S);
    void SetCaption(const std::string& Text);

    // The link record (for the window procedure and tests).
    TControl* Link() const { return Control.get(); }

    bool Terminated = false;
    // The key and button flags (MK_*) of the mouse message being handled.
    WPARAM MouseKeys = 0;
    HWND Handle = nullptr;
    WNDPROC WindowProc = nullptr;
    HDC DC = nullptr;

  private:
    void WinMouseMove(TMessage& M);
    void WinLButtonDown(TMessage& M);
    void WinLButtonUp(TMessage& M);
    void WinRButtonDown(TMessage& M);
    void WinRButtonUp(TMessage& M);
    void WinPaint(TMessage& M);
    void WinKeyDown(TMessage& M);
    void WinKeyUp(TMessage& M);
    void WinTimer(TMessage& M);
    void WinUser(TMessage& M);
    friend LRESULT CALLBACK StdWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend const TMessageTable& WinMessageTable();

    std::unique_ptr<TControl> Control;
};

// The table of TWin itself, the root of every chain.
const TMessageTable& WinMessageTable();

// The shared window procedure of class "WCPagorix".
LRESULT CALLBACK StdWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);

// Frees a TWin the way its lifecycle wants (Destroy, then delete).
struct TWinDeleter {
    void operator()(TWin* W) const;
};
template <class T> using TWinPtr = std::unique_ptr<T, TWinDeleter>;

// Constructs a T with Args and runs its Create.
template <class T, class... A> TWinPtr<T> NewWin(A&&... Args) {
    TWinPtr<T> W(new T(std::forward<A>(Args)...));
    W->Create();
    return W;
}

extern const char* const WindowClassName; // "WCPagorix"
extern const char* const InitialTitle;    // "PagorixWin"

// The layer's default font (Arial, height -13, weight 400), created at
// program start-up and kept for the program's life.
HFONT DefaultFont();
// The icon put into the class from the next registration on (none at first).
void SetClassIcon(HICON Icon);
HICON ClassIcon();

} // namespace pagorix
