// The recording host (see recordhost.h).
#include "htmlview/recordhost.h"

#include <algorithm>

namespace {

// An empty rectangle adds nothing, so a running union can start from an empty one without pulling
// in the origin.
THtRect Union(const THtRect& a, const THtRect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// Past this many calls that differ, drawing the whole page again costs
// about as much as finding where they lie.
constexpr int kMaxDamagedCalls = 32;

} // namespace

// The size asked for is kept by font id because Bounds needs it for its margin. Entries start at
// -1, meaning no size yet. Negative ids and ids from 1048576 up are passed back but not
// remembered, which bounds the table; Bounds then goes by the font's metrics alone.
int THtRecordingHost::Font(const THtFontSpec& spec) {
    int id = target_.Font(spec);
    if (id >= 0 && static_cast<size_t>(id) < (size_t{1} << 20)) {
        if (fontSizes_.size() <= static_cast<size_t>(id))
            fontSizes_.resize(static_cast<size_t>(id) + 1, -1);
        // An id stands for the first spec it was given for.
        if (fontSizes_[static_cast<size_t>(id)] < 0)
            fontSizes_[static_cast<size_t>(id)] = spec.SizePx;
    }
    return id;
}

// Only the new recording is emptied. What was last drawn stays, for EndRecording to compare with.
void THtRecordingHost::BeginRecording() {
    recorded_.Clear();
    recording_ = true;
}

// The last drawn calls and their state are left alone, so a later recording can still be compared
// with them.
void THtRecordingHost::AbandonRecording() {
    recording_ = false;
    recorded_.Clear();
}

// Returns true when calls were replayed to the target, false when the recording equals what was
// drawn last. With fresh set, the comparison is skipped and everything is drawn.
bool THtRecordingHost::EndRecording(bool fresh) {
    recording_ = false;
    THtTargetState state = target_.TargetState();
    // The old drawing counts only if one was completed and the target's state is still the one it
    // was made in.
    bool held = !fresh && haveDrawn_ && drawnState_ == state;
    if (held && recorded_ == drawn_) {
        recorded_.Clear();
        lastDrawn_ = 0;
        return false;
    }
    // Where the calls differ from those drawn only in a few places (a link
    // under the mouse), only that part is drawn again.
    THtRect damage;
    // The order matters: the clip is begun only once a damaged area is known. If the target
    // refuses it, everything is drawn and EndClip is not called.
    bool part = held && Damage(drawn_, recorded_, damage) && target_.BeginClip(damage);
    // Cleared until Draw has finished: should the target throw midway, the next recording is drawn
    // whole instead of being compared with a half-made picture.
    haveDrawn_ = false;
    Draw(recorded_, part ? &damage : nullptr);
    if (part) target_.EndClip();
    std::swap(recorded_, drawn_);
    recorded_.Clear();
    drawnState_ = state;
    haveDrawn_ = true;
    return true;
}

// Offsets are taken before the text is appended, so they point at its first byte. Words are not
// handled here: DrawWords must set WordsAt and push its pairs itself.
void THtRecordingHost::Record(const TCall& call, std::string_view text) {
    TCall c = call;
    c.TextAt = static_cast<uint32_t>(recorded_.Text.size());
    c.TextLen = static_cast<uint32_t>(text.size());
    recorded_.Text.append(text);
    recorded_.Calls.push_back(c);
}

void THtRecordingHost::FillRect(const THtRect& r, THtColor colour) {
    if (r.Empty()) return;
    if (!recording_) {
        Direct();
        target_.FillRect(r, colour);
        return;
    }
    TCall c;
    c.Kind = TCall::ckFill;
    c.R = r;
    c.Colour = colour;
    Record(c);
}

void THtRecordingHost::DrawText(int font, int x, int baselineY, std::string_view text,
                                THtColor colour) {
    if (text.empty()) return;
    if (!recording_) {
        Direct();
        target_.DrawText(font, x, baselineY, text, colour);
        return;
    }
    TCall c;
    c.Kind = TCall::ckText;
    c.Font = font;
    c.X = x;
    c.Y = baselineY;
    c.Colour = colour;
    Record(c, text);
}

void THtRecordingHost::DrawWords(int font, int baselineY, std::string_view text,
                                 const std::vector<TWordAt>& words, THtColor colour) {
    if (text.empty() || words.empty()) return;
    if (!recording_) {
        Direct();
        target_.DrawWords(font, baselineY, text, words, colour);
        return;
    }
    TCall c;
    c.Kind = TCall::ckWords;
    c.Font = font;
    c.Y = baselineY;
    c.Colour = colour;
    c.WordsAt = static_cast<uint32_t>(recorded_.Words.size());
    c.WordCount = static_cast<uint32_t>(words.size());
    // Each word takes two ints, offset then x: words at offsets 0 and 6 with x 10 and 52 are
    // stored as 0, 10, 6, 52, with a WordCount of 2. Readers therefore step by two and span 2 *
    // WordCount.
    for (const TWordAt& w : words) {
        recorded_.Words.push_back(static_cast<int>(std::min<size_t>(w.Offset, 0x7FFFFFFF)));
        recorded_.Words.push_back(w.X);
    }
    Record(c, text);
}

void THtRecordingHost::DrawPicture(int picture, const THtRect& r) {
    if (!recording_) {
        Direct();
        target_.DrawPicture(picture, r);
        return;
    }
    TCall c;
    c.Kind = TCall::ckPicture;
    c.Picture = picture;
    c.R = r;
    Record(c);
}

void THtRecordingHost::DrawPictureClipped(int picture, const THtRect& r, const THtRect& clip) {
    if (!recording_) {
        Direct();
        target_.DrawPictureClipped(picture, r, clip);
        return;
    }
    TCall c;
    c.Kind = TCall::ckPictureClipped;
    c.Picture = picture;
    c.R = r;
    c.Clip = clip;
    Record(c);
}

void THtRecordingHost::DrawEllipse(const THtRect& r, THtColor colour, bool filled) {
    if (r.Empty()) return;
    if (!recording_) {
        Direct();
        target_.DrawEllipse(r, colour, filled);
        return;
    }
    TCall c;
    c.Kind = TCall::ckEllipse;
    c.R = r;
    c.Colour = colour;
    c.Filled = filled;
    Record(c);
}

// Refused while recording, since a recording has no call for a clip. EndClip is forwarded
// unconditionally, so it must follow only a BeginClip that returned true.
bool THtRecordingHost::BeginClip(const THtRect& r) {
    return !recording_ && target_.BeginClip(r);
}

void THtRecordingHost::EndClip() {
    target_.EndClip();
}

// The area a call may touch, which both Damage and Draw rely on. An estimate that is too large
// only costs extra drawing; one too small would leave stale pixels.
THtRect THtRecordingHost::Bounds(const TRecording& r, const TCall& c) {
    switch (c.Kind) {
    case TCall::ckFill:
    case TCall::ckPicture:
    case TCall::ckEllipse:
        return c.R;
    case TCall::ckPictureClipped:
        return {std::max(c.R.Left, c.Clip.Left), std::max(c.R.Top, c.Clip.Top),
                std::min(c.R.Right, c.Clip.Right), std::min(c.R.Bottom, c.Clip.Bottom)};
    case TCall::ckText:
    case TCall::ckWords:
        break;
    }
    // Text: from its first glyph to the end of its last word, the font's
    // height above and below, and two ems more on every side for whatever
    // a glyph reaches beyond its cell (slant, accents, smoothing).
    std::string_view text = std::string_view(r.Text).substr(c.TextAt, c.TextLen);
    THtFontMetrics m = target_.Metrics(c.Font);
    int x0 = c.X, x1 = c.X + target_.TextWidth(c.Font, text);
    if (c.Kind == TCall::ckWords) {
        // Reading the first pair needs at least one word, which DrawWords ensures by dropping
        // empty lists.
        x0 = x1 = r.Words[c.WordsAt + 1];
        for (uint32_t i = c.WordsAt; i < c.WordsAt + 2 * c.WordCount; i += 2) {
            size_t at = std::min<size_t>(static_cast<size_t>(r.Words[i]), text.size());
            x0 = std::min(x0, r.Words[i + 1]);
            // The width is measured from the word to the end of the whole text, so for earlier
            // words it overestimates.
            x1 = std::max(x1, r.Words[i + 1] + target_.TextWidth(c.Font, text.substr(at)));
        }
    }
    int size = c.Font >= 0 && static_cast<size_t>(c.Font) < fontSizes_.size()
                   ? fontSizes_[static_cast<size_t>(c.Font)]
                   : 0;
    // For size 16, ascent 15 and descent 4 the largest is 19, giving a margin of 38 on each side.
    int margin = 2 * std::max({size, m.Ascent + m.Descent, 1});
    return {x0 - margin, c.Y - m.Ascent - margin, x1 + margin, c.Y + m.Descent + margin};
}

// Calls are compared by position. False means the whole page must be drawn: the counts differ, too
// many calls differ, or no area came out.
bool THtRecordingHost::Damage(const TRecording& was, const TRecording& now, THtRect& damage) {
    if (was.Calls.size() != now.Calls.size()) return false;
    auto text = [](const TRecording& r, const TCall& c) {
        return std::string_view(r.Text).substr(c.TextAt, c.TextLen);
    };
    auto words = [](const TRecording& r, const TCall& c) {
        return std::basic_string_view<int>(r.Words.data() + c.WordsAt,
                                           static_cast<size_t>(c.WordCount) * 2);
    };
    damage = {};
    int differ = 0;
    for (size_t i = 0; i < now.Calls.size(); ++i) {
        const TCall &a = was.Calls[i], &b = now.Calls[i];
        // Text and words are compared by content, not offset: if "Home" becomes "Homes", every
        // later TextAt moves by one, yet those calls still match.
        if (a.Kind == b.Kind && a.Filled == b.Filled && a.Font == b.Font && a.X == b.X &&
            a.Y == b.Y && a.Picture == b.Picture && a.Colour == b.Colour && a.R == b.R &&
            a.Clip == b.Clip && text(was, a) == text(now, b) && words(was, a) == words(now, b))
            continue;
        if (++differ > kMaxDamagedCalls) return false;
        // Both places are needed: the old one to be painted over, the new one to be painted.
        damage = Union(damage, Union(Bounds(was, a), Bounds(now, b)));
    }
    return !damage.Empty();
}

// Replays in recorded order, since later calls paint over earlier ones. A null only draws
// everything; lastDrawn_ counts the calls actually sent.
void THtRecordingHost::Draw(const TRecording& r, const THtRect* only) {
    lastDrawn_ = 0;
    for (const TCall& c : r.Calls) {
        // Within the part, every call that may put a pixel there, in order.
        if (only && !Bounds(r, c).Intersects(*only)) continue;
        ++lastDrawn_;
        std::string_view text = std::string_view(r.Text).substr(c.TextAt, c.TextLen);
        switch (c.Kind) {
        case TCall::ckFill:
            target_.FillRect(c.R, c.Colour);
            break;
        case TCall::ckText:
            target_.DrawText(c.Font, c.X, c.Y, text, c.Colour);
            break;
        case TCall::ckWords:
            // The list is a member refilled for each call, so it must be emptied first.
            wordsAt_.clear();
            for (uint32_t i = c.WordsAt; i < c.WordsAt + 2 * c.WordCount; i += 2)
                wordsAt_.push_back({static_cast<size_t>(r.Words[i]), r.Words[i + 1]});
            target_.DrawWords(c.Font, c.Y, text, wordsAt_, c.Colour);
            break;
        case TCall::ckPicture:
            target_.DrawPicture(c.Picture, c.R);
            break;
        case TCall::ckPictureClipped:
            target_.DrawPictureClipped(c.Picture, c.R, c.Clip);
            break;
        case TCall::ckEllipse:
            target_.DrawEllipse(c.R, c.Colour, c.Filled);
            break;
        }
    }
}
