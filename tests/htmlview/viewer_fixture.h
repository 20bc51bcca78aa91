// The headless control of the viewer tests: a THTMLViewer of 300x200
// client pixels over the test host, whose 16px text advances 8px a byte.
#pragma once

#include "htmlview/HTMLViewer.h"
#include "htmlview/testhost.h"

struct THtViewerFixture {
    THtTestHost host{300, 200};
    THTMLViewer v;
    THtViewerFixture() {
        v.SetClientSize(300, 200);
        v.SetHost(&host);
    }
};
