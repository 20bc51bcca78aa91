// The recording host: a host over another host (its target) that keeps
// the drawing calls of a paint and draws them on the target only where
// they change its pixels.
//
// Under some systems every drawing call has a fixed cost of microseconds,
// and a repaint of an unchanged page (the window uncovered, the same page
// painted again) would redo them all. The window therefore paints into a
// back buffer it keeps, through this host: between BeginRecording and
// EndRecording the drawing calls are kept, not drawn, and EndRecording
// draws them on the target unless they are the calls last drawn there and
// the target still shows them (no one else drew on it, its state is the
// same: THtTargetState). When only a few calls differ (a link under the
// mouse takes its hover colour), only the part of the target they may touch
// is drawn again, clipped, where the target can clip.
//
// Measuring, pictures and window services pass straight through to the
// target, and so do drawing calls outside a recording (after which the
// target's pixels count as unknown).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "htmlview/host.h"

class THtRecordingHost : public THtHost {
  public:
    explicit THtRecordingHost(THtHost& target) : target_(target) {}
    THtRecordingHost(const THtRecordingHost&) = delete;
    THtRecordingHost& operator=(const THtRecordingHost&) = delete;

    THtHost& Target() const { return target_; }

    // Starts keeping the drawing calls (a recording cut short is dropped).
    void BeginRecording();
    // Draws the calls kept since BeginRecording on the target and returns
    // true, unless they are those last drawn there and the target still
    // shows them: then it returns false. fresh: the target's pixels were
    // remade, or changed by someone else, since the last EndRecording.
    bool EndRecording(bool fresh);
    // Drops a recording cut short (nothing of it was drawn).
    void AbandonRecording();
    bool Recording() const { return recording_; }
    // How many calls the last EndRecording drew.
    size_t LastDrawn() const { return lastDrawn_; }

    int Font(const THtFontSpec& spec) override;
    THtFontMetrics Metrics(int font) override { return target_.Metrics(font); }
    int TextWidth(int font, std::string_view text) override {
        return target_.TextWidth(font, text);
    }
    long long TextWidth64(int font, std::string_view text) override {
        return target_.TextWidth64(font, text);
    }
    void FillRect(const THtRect& r, THtColor colour) override;
    void DrawText(int font, int x, int baselineY, std::string_view text, THtColor colour) override;
    void DrawWords(int font, int baselineY, std::string_view text,
                   const std::vector<TWordAt>& words, THtColor colour) override;
    void DrawPicture(int picture, const THtRect& r) override;
    void DrawPictureClipped(int picture, const THtRect& r, const THtRect& clip) override;
    void DrawEllipse(const THtRect& r, THtColor colour, bool filled) override;
    int DecodePicture(const uint8_t* data, size_t size, int& width, int& height) override {
        return target_.DecodePicture(data, size, width, height);
    }
    void FreePictures() override { target_.FreePictures(); }
    void Invalidate() override { target_.Invalidate(); }
    void SetCursor(THtCursor c) override { target_.SetCursor(c); }
    void ScrollBarChanged(int position, int range, int page) override {
        target_.ScrollBarChanged(position, range, page);
    }
    void HScrollBarChanged(int position, int range, int page) override {
        target_.HScrollBarChanged(position, range, page);
    }
    bool SetClipboardText(const std::string& text) override {
        return target_.SetClipboardText(text);
    }
    // The target's clip, outside a recording; while recording false (the
    // calls are drawn later).
    bool BeginClip(const THtRect& r) override;
    void EndClip() override;
    THtTargetState TargetState() const override { return target_.TargetState(); }

  private:
    // One drawing call; its text and words are kept in the recording's pools.
    struct TCall {
        enum TKind : uint8_t {
            ckFill,
            ckText,
            ckWords,
            ckPicture,
            ckPictureClipped,
            ckEllipse
        } Kind = ckFill;
        bool Filled = false; // ellipse
        int Font = 0, X = 0, Y = 0, Picture = 0;
        THtColor Colour = 0;
        THtRect R, Clip;
        uint32_t TextAt = 0, TextLen = 0, WordsAt = 0, WordCount = 0;
        bool operator==(const TCall&) const = default;
    };
    struct TRecording {
        std::vector<TCall> Calls;
        std::string Text;
        std::vector<int> Words; // offset and x of each word, in turn
        void Clear() {
            Calls.clear();
            Text.clear();
            Words.clear();
        }
        bool operator==(const TRecording&) const = default;
    };

    void Record(const TCall& call, std::string_view text = {});
    // A call drawn past the recording: the target no longer shows one.
    void Direct() { haveDrawn_ = false; }
    // Draws the calls, or only those that may touch *only.
    void Draw(const TRecording& r, const THtRect* only);
    // Where a call may put pixels (text: generously).
    THtRect Bounds(const TRecording& r, const TCall& c);
    // The part of the target where now's calls would change the pixels
    // was's left; false when that is not worth finding (many calls differ,
    // or their number).
    bool Damage(const TRecording& was, const TRecording& now, THtRect& damage);

    THtHost& target_;
    std::vector<int> fontSizes_; // SizePx of each font id handed out, -1 for none
    bool recording_ = false;
    TRecording recorded_, drawn_;
    bool haveDrawn_ = false; // the target shows drawn_, as it was in drawnState_
    THtTargetState drawnState_;
    std::vector<TWordAt> wordsAt_; // words of a recorded call being drawn
    size_t lastDrawn_ = 0;
};
