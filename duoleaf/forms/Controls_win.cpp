// Windowed controls over Win32 (see Controls_win.h).
#include "duoleaf/forms/Controls_win.h"

#include <algorithm>
#include <new>

#include "duoleaf/forms/Dialogs_win.h"

// Ties C++ control objects to their windows and keeps aligned and anchored children in place. The
// window's user data points to the object, through which the shared window procedure forwards
// messages to the virtual WndProc. A size message, or a change to an aligned child, makes the
// parent lay out its children again. Each control holds two rectangles: wanted_ is what was asked
// for, bounds_ is where layout put it.
TWinControl::TWinControl(TComponent* owner, TWinControl* parent)
    : TComponent(owner), parent_(parent) {
    if (parent_) parent_->children_.push_back(this);
}

TWinControl::~TWinControl() {
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
    }
    // Children are not deleted here; they only lose the pointer to a parent that is about to
    // vanish.
    for (TWinControl* child : children_)
        child->parent_ = nullptr;
    if (handle_) {
        // Cut the link first: DestroyWindow sends messages, and these must not reach an object
        // whose derived part is already destroyed.
        SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

const char* TWinControl::ControlClassName() {
    // The static initialiser registers the class once, at the first call.
    static const char* name = [] {
        WNDCLASSA wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = StaticWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "DuoleafControl";
        RegisterClassA(&wc);
        return "DuoleafControl";
    }();
    return name;
}

void TWinControl::AttachHandle(HWND h) {
    handle_ = h;
    SyncBounds();
    if (parent_) parent_->ChildChanged(this);
}

LRESULT CALLBACK TWinControl::StaticWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        // Messages arrive before CreateWindowExA returns, and WndProc uses handle_, so it is set
        // here and not left to AttachHandle.
        if (auto* self = static_cast<TWinControl*>(cs->lpCreateParams)) self->handle_ = h;
    }
    auto* self = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    // Reached by messages sent before WM_NCCREATE and by those after the destructor has cleared
    // the link.
    if (!self) return DefWindowProcA(h, msg, wp, lp);
    try {
        return self->WndProc(msg, wp, lp);
    } catch (...) {
        // An exception must not unwind through the system's calling frames, so it ends here as a
        // message box.
        ShowHandlerException();
        return 0;
    }
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SIZE && wp != SIZE_MINIMIZED) Realign();
    return DefWindowProcA(handle_, msg, wp, lp);
}

void TWinControl::SyncBounds() {
    if (!handle_) return;
    RECT r;
    GetWindowRect(handle_, &r);
    // GetWindowRect answers in screen coordinates; a child's bounds are kept relative to its
    // parent's client area. The rectangle is mapped as two points.
    if (parent_ && parent_->handle_)
        MapWindowPoints(HWND_DESKTOP, parent_->handle_, reinterpret_cast<POINT*>(&r), 2);
    bounds_ = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    wanted_ = bounds_;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    TBounds b{left, top, std::max(width, 0), std::max(height, 0)};
    // Compared with both rectangles, since alignment may have changed bounds_ alone. A pure move
    // does not make the parent lay out again.
    bool resized = b.Width != bounds_.Width || b.Height != bounds_.Height ||
                   b.Width != wanted_.Width || b.Height != wanted_.Height;
    bounds_ = b;
    wanted_ = b;
    if (handle_) MoveWindow(handle_, b.Left, b.Top, b.Width, b.Height, TRUE);
    if (resized && parent_) parent_->ChildChanged(this);
}

int TWinControl::ClientWidth() const {
    RECT r{};
    if (handle_) GetClientRect(handle_, &r);
    return r.right;
}

int TWinControl::ClientHeight() const {
    RECT r{};
    if (handle_) GetClientRect(handle_, &r);
    return r.bottom;
}

void TWinControl::SetAlign(TAlign a) {
    align_ = a;
    if (parent_) parent_->ChildChanged(this);
}

void TWinControl::SetAnchorRight(bool on) {
    anchorRight_ = on;
    // The gap is measured once, at this call, so the parent and this control should have their
    // intended sizes by then. A control at 200, 80 wide, in a client width of 300 has a gap of 20;
    // at width 400 its left edge becomes 300.
    if (on && parent_) rightGap_ = parent_->ClientWidth() - (Left() + Width());
}

void TWinControl::SetVisible(bool v) {
    visible_ = v;
    if (handle_) ShowWindow(handle_, v ? SW_SHOWNA : SW_HIDE);
    if (parent_) parent_->ChildChanged(this);
}

void TWinControl::ChildChanged(TWinControl* child) {
    if (child->align_ != alNone) Realign();
}

void TWinControl::AnchorChildren() {
    int cw = ClientWidth();
    for (TWinControl* c : children_)
        if (c->anchorRight_ && c->align_ == alNone) {
            int left = cw - c->rightGap_ - c->Width();
            if (left != c->Left()) {
                c->bounds_.Left = left;
                c->wanted_.Left = left;
                if (c->handle_)
                    MoveWindow(c->handle_, left, c->Top(), c->Width(), c->Height(), TRUE);
            }
        }
}

void TWinControl::Realign() {
    // Moving children can lead back here through their handlers; the flag drops such nested calls
    // while a layout is under way.
    if (aligning_ || !handle_) return;
    aligning_ = true;
    std::vector<TAlignSlot> slots(children_.size());
    std::vector<TAlignSlot*> ptrs;
    for (size_t i = 0; i < children_.size(); ++i) {
        // Layout starts from wanted_, not from the last result, so a child squeezed in a small
        // window regains its size when the window grows.
        slots[i] = {children_[i]->align_, children_[i]->visible_, children_[i]->wanted_};
        ptrs.push_back(&slots[i]);
    }
    ArrangeAligned(ClientWidth(), ClientHeight(), ptrs);
    for (size_t i = 0; i < children_.size(); ++i) {
        TWinControl* c = children_[i];
        // Hidden children keep their old bounds, and unchanged ones are not moved, which saves a
        // repaint.
        if (c->align_ == alNone || !c->visible_ || slots[i].Bounds == c->bounds_) continue;
        c->bounds_ = slots[i].Bounds;
        if (c->handle_) MoveWindow(c->handle_, c->Left(), c->Top(), c->Width(), c->Height(), TRUE);
    }
    // Runs last, over the unaligned children only, so it does not disturb what was just arranged.
    AnchorChildren();
    aligning_ = false;
}

// Rethrows the exception being handled to sort it by type. Call it only from inside a catch block:
// with no current exception, the bare throw ends the program.
void ShowHandlerException() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        // Said in words: the exception's own text is only its type's name.
        ShowErrorBox("Not enough memory to do this.");
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
    } catch (...) {
        ShowErrorBox("Unexpected error");
    }
}
