// Shortcut texts (see ShortCuts.h).
#include "duoleaf/forms/ShortCuts.h"

#include "base/ascii.h"

// Turns shortcut codes into menu text and finds the accelerator letter in a caption. The low byte
// is the key and the high bits are the shift states, so 0x2071 gives "Shift+F2": 0x71 - 0x70 + 1
// is 2. A zero key byte gives an empty text even with shift bits set.
std::string ShortCutToText(TShortCut sc) {
    uint16_t key = sc & 0xFF;
    if (key == 0) return std::string();
    std::string text;
    if (sc & scShift) text.append("Shift+");
    if (sc & scCtrl) text.append("Ctrl+");
    if (sc & scAlt) text.append("Alt+");
    if (key >= vkF1 && key <= vkF12) {
        text.push_back('F');
        text.append(std::to_string(key - vkF1 + 1));
    } else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        text.push_back(static_cast<char>(key));
    } else if (key == 0x2E) {
        text.append("Del");
    } else if (key == 0x2D) {
        text.append("Ins");
    } else {
        // Other keys show their decimal code: 0x20 becomes "#32".
        text.push_back('#');
        text.append(std::to_string(key));
    }
    return text;
}

std::string MenuItemText(const std::string& caption, TShortCut sc) {
    std::string text = caption;
    std::string key = ShortCutToText(sc);
    if (!key.empty()) {
        text.push_back('\t');
        text.append(key);
    }
    return text;
}

char AcceleratorOf(const std::string& caption) {
    // Stopping one short ignores a trailing '&', which has no character after it.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            // Skips the pair's second '&', which would otherwise count as a marker: "A&&B&C" gives
            // 'c', not 'b'.
            ++i;
            continue;
        }
        return LowerAscii(caption[i + 1]);
    }
    return 0;
}
