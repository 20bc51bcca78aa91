// Windowed controls of the form-toolkit layer (Win32 only).
//
// Every control is one window. A control knows its parent control, keeps
// its bounds, alignment and right anchor, and a parent lays its aligned
// children out (Layout.h) whenever its size changes or a child's
// visibility or size does. Windows of our own classes reach their object
// through the window's user data; a window procedure never lets an
// exception out, it shows it in the error box instead.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Classes.h"
#include "duoleaf/forms/Layout.h"

using TNotifyEvent = std::function<void(TObject* sender)>;

class TWinControl : public TComponent {
  public:
    // parent may be null only for a form.
    TWinControl(TComponent* owner, TWinControl* parent);
    ~TWinControl() override;
    TWinControl(const TWinControl&) = delete;
    TWinControl& operator=(const TWinControl&) = delete;

    HWND Handle() const { return handle_; }
    TWinControl* Parent() const { return parent_; }

    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width; }
    int Height() const { return bounds_.Height; }
    virtual void SetBounds(int left, int top, int width, int height);
    void SetWidth(int w) { SetBounds(Left(), Top(), w, Height()); }
    void SetHeight(int h) { SetBounds(Left(), Top(), Width(), h); }
    int ClientWidth() const;
    int ClientHeight() const;

    TAlign Align() const { return align_; }
    void SetAlign(TAlign a);
    // Keeps the distance to the parent's right edge that the control has
    // when this is set.
    void SetAnchorRight(bool on);

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);

    // Lays the aligned children out again in the client area.
    void Realign();

    std::string Hint;

  protected:
    // Called by derived constructors once the window exists.
    void AttachHandle(HWND h);
    // Our own window class; its procedure calls WndProc.
    static const char* ControlClassName();
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK StaticWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    // Reads the bounds back from the window (after the system moved it).
    void SyncBounds();

    HWND handle_ = nullptr;
    TWinControl* parent_;
    TBounds bounds_; // where the control is
    // The size the control was given (set by SetBounds and by the system):
    // what alignment starts from, so a strip squeezed in a small parent
    // gets its height or width back when the parent grows again.
    TBounds wanted_;

  private:
    void ChildChanged(TWinControl* child);
    void AnchorChildren();

    std::vector<TWinControl*> children_;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool anchorRight_ = false;
    int rightGap_ = 0;
    bool aligning_ = false;
};

// Shows what escaped an event handler in the error box (running out of
// memory in words, not by the exception's name); used by window
// procedures and the message loop.
void ShowHandlerException();
