// kxFormIni: the reader's settings file, an INI file named after the
// executable. TkxFormIni keeps nothing but the file's path: every call
// opens the file anew, reads or writes one thing and closes it, so the
// file on disk is always the whole truth.
//
// A form's placement lives in the section named after the form's component
// name: "State" (1 when maximized) and "Left", "Top", "Width", "Height".
// Writes throw Exception("Unable to write to " + path) when the file
// cannot be written.
#pragma once

#include <string>

#include "base/Classes.h"
#include "duoleaf/forms/Layout.h"

struct TFormPlacement {
    bool Maximized = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Where a window with the stored bounds goes on the monitor whose work
// area is given: at least minWidth by minHeight and at most the work area
// in size, and moved, no more than needed, so that all of it lies in the
// work area; its title bar is then on the screen, wherever and however
// large it was stored. On a work area smaller than the minimum the window
// has the minimum size at the area's top left corner.
TBounds FitOnMonitor(TBounds stored, TBounds workArea, int minWidth, int minHeight);

class TForm;

class TkxFormIni : public TComponent {
  public:
    explicit TkxFormIni(TComponent* owner, std::string fileName = std::string())
        : TComponent(owner), FileName(std::move(fileName)) {}

    std::string FileName;

    // The placement stored under section, each value defaulting to the one
    // in current. The bounds are read also when "State" says maximized:
    // they are where the window goes when it is restored, so a user who
    // left it maximized gets their own bounds back, and they are written
    // again at the next exit instead of the design-time ones.
    TFormPlacement ReadPlacement(const std::string& section, const TFormPlacement& current) const;
    // Writes "State", and the four bounds only when p is not maximized (the
    // file then keeps the bounds from before the window was maximized).
    void WritePlacement(const std::string& section, const TFormPlacement& p);

    void ReadBoolValue(const std::string& section, const std::string& key, bool& value) const;
    void ReadStringValue(const std::string& section, const std::string& key,
                         std::string& value) const;
    void WriteBoolValue(const std::string& section, const std::string& key, bool value);
    void WriteStringValue(const std::string& section, const std::string& key,
                          const std::string& value);

#ifdef _WIN32
    // The same for a form, in the section named after its component name:
    // sets its bounds, fitted to the monitor they are on (FitOnMonitor, with
    // the form's smallest size), unless they would put it on no monitor or
    // give it no size; maximizes it when "State" says so. Writes its state
    // and bounds.
    void LoadFormPlacement(TForm& form) const;
    void SaveFormPlacement(TForm& form);
#endif
};
