// The application object and forms (Win32 only).
//
// A form is a top-level window that is made hidden and shown by the
// application's Run (or Show), so that its creation handler can set its
// bounds, state and caption first. The application creates forms through
// CreateForm, which runs the form's OnCreate once the whole form object is
// built; an exception out of OnCreate is shown in the error box and the
// form lives on, as a half-started form is still one the user can close.
// At the end the application runs each form's OnDestroy while the window
// still exists (so its placement can be read), then frees it. Freeing
// starts with Destroying: a derived form's controls go before the form's
// window does, and the menu bar taken off resizes the window, so no event
// may run from then on.
//
// duoleaf/forms, our form-toolkit layer, builds on base/ only; duoleaf/app
// makes its window of it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "duoleaf/forms/Controls_win.h"
#include "duoleaf/forms/ShortCuts.h"

class TMainMenu;
class TPopupMenu;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// The smallest size of a form's window (0: the system's own smallest).
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
};

class TForm : public TWinControl {
  public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(const std::string& text);

    // Bounds are screen coordinates of the whole window (the restored
    // bounds while the window is maximized or minimized).
    void SetBounds(int left, int top, int width, int height) override;
    TWindowState WindowState() const;
    void SetWindowState(TWindowState s);

    void SetMenu(TMainMenu* menu);
    TMainMenu* Menu() const { return menu_; }

    // Shows the window (maximized when its state says so) and activates it.
    void Show();
    void SetVisible(bool v) override;
    // Ends the application's Run when this is its main form; the window
    // stays until the form is freed.
    void Close();

    // Runs the click of the main-menu item with this shortcut; false when
    // no item has it.
    bool IsShortCut(TShortCut sc);

    // Right clicks on a child that has a popup menu show it there.
    void SetPopupMenu(TWinControl* control, TPopupMenu* menu);

    // The tooltip window that shows the children's hints.
    HWND HintWindow();

    // Kept when the user sizes the window, and by the settings' placement.
    TSizeConstraints Constraints;

    TNotifyEvent OnCreate, OnDestroy, OnResize;

    void DoCreate();
    void DoDestroy();
    // Stops the form's events and takes its menu bar off, while the
    // controls that handlers use still exist. The application calls it
    // before it frees a form; a form freed otherwise calls it first thing
    // in its destructor. Later calls do nothing.
    void Destroying();

  protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

  private:
    TMainMenu* menu_ = nullptr;
    TWindowState pendingState_ = wsNormal;
    HWND hints_ = nullptr;
    bool destroyed_ = false;
    bool destroying_ = false;
    bool shown_ = false;
    std::vector<std::pair<TWinControl*, TPopupMenu*>> popups_;
};

class TApplication : public TComponent {
  public:
    TApplication();
    ~TApplication() override;

    // Registers the common controls our forms use.
    void Initialize();

    // Creates a form of type T (constructed with the application as owner),
    // makes the first one the main form and runs its OnCreate.
    template <class T, class... Args> T* CreateForm(Args&&... args) {
        auto form = std::make_unique<T>(this, std::forward<Args>(args)...);
        T* f = form.get();
        forms_.push_back(std::move(form));
        if (!mainForm_) mainForm_ = f;
        f->DoCreate();
        return f;
    }

    // Shows the main form (unless Terminate came first) and dispatches
    // messages until the main form closes or Terminate is called. Then runs
    // every form's OnDestroy and frees the forms.
    void Run();
    // Dispatches the messages that are waiting and returns.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Frees the forms after running their OnDestroy (Run ends with this).
    void DestroyForms();

    TForm* MainForm() const { return mainForm_; }
    std::string Title;

  private:
    bool HandleMessage(MSG& m);

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

// The one application object of the process (the latest made), or null.
extern TApplication* Application;
