// THTMLViewer, portable part: the events bound to the document view, and
// the operations that need no window.
#include "htmlview/HTMLViewer.h"

#include <algorithm>
#include <new>

#include "htmlview/docview.h"

namespace {
// Pictures and documents larger than this are not read.
constexpr int64_t kMaxStreamBytes = 64ll << 20;

// How many bytes of a stream a handler handed over are the file: a stream
// that is reused keeps older bytes past the new file, and one handed over
// with its position after the file says where the file ends; rewound, it
// is taken whole. 0 for none, or for more than limit.
int64_t HandedOver(TMemoryStream* stream, int64_t limit) {
    if (!stream) return 0;
    int64_t size = stream->Position();
    if (size <= 0 || size > stream->Size()) size = stream->Size();
    if (size <= 0 || size > limit) return 0;
    return size;
}
} // namespace

THTMLViewer::THTMLViewer(TComponent* owner)
    : TComponent(owner), view_(std::make_unique<THtDocumentView>()) {
    view_->OnInclude = [this](const std::string& keyword,
                              const std::vector<std::pair<std::string, std::string>>& params) {
        if (!OnInclude) return std::string();
        auto list = std::make_unique<TStringList>();
        for (const auto& [name, value] : params)
            list->Add(std::string(name).append("=").append(value));
        const char* buffer = nullptr;
        int size = 0;
        try {
            OnInclude(this, keyword, std::move(list), buffer, size);
            if (!buffer || size <= 0) return std::string();
            return std::string(buffer,
                               static_cast<size_t>(std::min<int64_t>(size, htMaxIncludeBytes)));
        } catch (...) {
            return std::string(); // a failed include inserts nothing
        }
    };
    view_->OnPicture = [this](const std::string& src, std::vector<uint8_t>& bytes) {
        if (!OnImageRequest) return false;
        try {
            TMemoryStream* stream = nullptr;
            OnImageRequest(this, src, stream);
            int64_t size = HandedOver(stream, kMaxStreamBytes);
            if (size <= 0) return false;
            bytes.assign(stream->Memory(), stream->Memory() + size);
            return true;
        } catch (...) {
            bytes.clear();
            return false; // shown as a missing picture
        }
    };
    view_->OnStyleSheet = [this](const std::string& url, std::string& bytes) {
        if (!OnStyleSheetRequest) return false;
        try {
            TMemoryStream* stream = nullptr;
            OnStyleSheetRequest(this, url, stream);
            int64_t size = HandedOver(stream, THtDocumentView::htMaxSheetBytes);
            if (size <= 0) return false;
            bytes.assign(reinterpret_cast<const char*>(stream->Memory()),
                         static_cast<size_t>(size));
            return true;
        } catch (...) {
            bytes.clear();
            return false; // the page shows without the sheet
        }
    };
    view_->OnSound = [this](const std::string& src, int loop, bool terminate) {
        try {
            if (OnSoundRequest) OnSoundRequest(this, src, loop, terminate);
        } catch (...) {
            // A sound that cannot be played does not stop the page.
        }
    };
    view_->OnLink = [this](const std::string& href) {
        bool handled = false;
        try {
            if (OnHotSpotClick) OnHotSpotClick(this, href, handled);
        } catch (...) {
            // The handler began its own handling and failed: the click ends
            // here, the viewer does not follow the link on its own.
            return;
        }
        if (!handled && !href.empty() && href[0] == '#') view_->ScrollToAnchor(href.substr(1));
    };
}

THtViewSettings THTMLViewer::Settings() const {
    THtViewSettings s;
    s.Style.FontName = DefFontName;
    s.Style.PreFontName = DefPreFontName;
    s.Style.FontSizePx = std::clamp(DefFontSize * 96 / 72, 4, 200);
    s.Style.Text = DefFontColor;
    s.Style.Link = DefHotSpotColor;
    s.Style.Visited = DefVisitedLinkColor;
    s.ViewImages = ViewImages;
    s.PlainTextGuess = PlainTextGuess;
    s.Background = DefBackground;
    s.OverLink = DefOverLinkColor;
    s.OverLinksActive = (htOptions & htOverLinksActive) != 0;
    s.NoLinkUnderline = (htOptions & htNoLinkUnderline) != 0;
    s.NoSelect = NoSelect;
    return s;
}

void THTMLViewer::Load(std::string text) {
    view_->Load(std::move(text), Settings());
}

void THTMLViewer::LoadText(const std::function<std::string()>& read) {
    // The document shown goes before the next is read: a large page may
    // need its memory.
    view_->Unload();
    std::string text;
    try {
        text = read();
    } catch (...) {
        view_->Failed();
        throw;
    }
    Load(std::move(text));
}

void THTMLViewer::LoadFromStream(TStream& stream) {
    LoadText([&stream] {
        std::string text;
        try {
            char buf[65536];
            for (;;) {
                int32_t n = stream.Read(buf, sizeof buf);
                if (n <= 0) break;
                text.append(buf, static_cast<size_t>(n));
                if (static_cast<int64_t>(text.size()) > kMaxStreamBytes) break;
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            text.clear();
        }
        return text;
    });
}

void THTMLViewer::LoadStrings(const TStringList& lines) {
    LoadText([&lines] { return lines.Text(); });
}

void THTMLViewer::LoadFromString(const std::string& text) {
    LoadText([&text] { return text; });
}

void THTMLViewer::Clear() {
    view_->Clear(Settings());
}

bool THTMLViewer::ScrollToAnchor(const std::string& name) {
    return view_->ScrollToAnchor(name);
}

bool THTMLViewer::CopyToClipboard() {
    if (!view_->HasSelection() || !view_->Host()) return false;
    return view_->Host()->SetClipboardText(view_->SelText());
}

void THTMLViewer::SetDefBackground(THtColor colour) {
    DefBackground = colour;
    THtViewSettings s = view_->Settings();
    s.Background = colour;
    view_->SetSettings(s);
    if (view_->Host()) view_->Host()->Invalidate();
}

std::string THTMLViewer::SelText() const {
    return view_->SelText();
}
void THTMLViewer::SelectAll() {
    view_->SelectAll();
}
int THTMLViewer::Position() const {
    return view_->Position();
}
void THTMLViewer::SetPosition(int y) {
    view_->SetPosition(y);
}
int THTMLViewer::DocumentHeight() const {
    return view_->DocumentHeight();
}
int THTMLViewer::HPosition() const {
    return view_->HPosition();
}
void THTMLViewer::SetHPosition(int x) {
    view_->SetHPosition(x);
}
int THTMLViewer::DocumentWidth() const {
    return view_->DocumentWidth();
}
std::string THTMLViewer::DocumentTitle() const {
    return view_->Title();
}
void THTMLViewer::SetClientSize(int width, int height) {
    view_->Resize(width, height);
}
int THTMLViewer::ClientWidth() const {
    return view_->ClientWidth();
}
int THTMLViewer::ClientHeight() const {
    return view_->ClientHeight();
}
void THTMLViewer::SetHost(THtHost* host) {
    view_->SetHost(host);
}
void THTMLViewer::SyncLiveSettings() {
    // Link colours and options may have changed since the load.
    THtViewSettings s = view_->Settings();
    s.OverLink = DefOverLinkColor;
    s.OverLinksActive = (htOptions & htOverLinksActive) != 0;
    s.NoLinkUnderline = (htOptions & htNoLinkUnderline) != 0;
    s.NoSelect = NoSelect;
    view_->SetSettings(s);
}

void THTMLViewer::Paint() {
    SyncLiveSettings();
    view_->Paint();
}

void THTMLViewer::MouseMove(int x, int y) {
    SyncLiveSettings();
    view_->MouseMove(x, y);
}
void THTMLViewer::MouseDown(int x, int y, bool shift) {
    view_->MouseDown(x, y, shift);
}
void THTMLViewer::MouseUp(int x, int y) {
    view_->MouseUp(x, y);
}
void THTMLViewer::MouseDoubleClick(int x, int y) {
    view_->DoubleClick(x, y);
}
void THTMLViewer::MouseLeave() {
    view_->MouseLeave();
}
void THTMLViewer::Wheel(int delta, bool horizontal) {
    view_->Wheel(delta, horizontal);
}

bool THTMLViewer::KeyDown(int virtualKey, bool ctrl, bool shift) {
    return view_->KeyDown(virtualKey, ctrl, shift);
}

std::string THTMLViewer::LinkAt(int x, int y) const {
    return view_->HotSpotHref(view_->HotSpotAt(x, y));
}
