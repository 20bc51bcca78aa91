// Modal message, error and input boxes (Win32 only).
//
// Each box is owned by the application's main form when there is one and
// carries the application's title; it runs the system's modal loop, which
// keeps delivering the other windows' messages.
#pragma once

#include <string>

// A message box with an OK button.
void ShowMessage(const std::string& text);
// An error box (error icon, OK button).
void ShowErrorBox(const std::string& text);
// An input box with the given caption, prompt and starting text. Returns
// true and the edited text on OK, false (value unchanged) on Cancel.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The edited text, or def on Cancel.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& def);
